// Tests only: the views' worlds with the cinematic view registered over a forward view, a camera at
// (0, 5, 0) looking along +z, and helpers that build paths and play a scene in physics steps.
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "game/ai/paths/Path.h"
#include "game/app/GameFeature.h"
#include "game/shell/ShellState.h"
#include "game/views/player/ViewsFixture_test.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/ViewCinematic.h"

#include <initializer_list>

namespace cinematictest {

constexpr float kStep = 1.0f / 60.0f;

struct Pt {
    float x, y, z;
    float travel = 1.0f;
    float hold = 0.0f;
    KedoQuaternion orientation{};
};

class CinematicTest : public viewstest::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        ViewManager::Register(VIEW_FORWARD, "FORWARD", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        ViewCinematic::Register();
        SimSetCurrentView(VIEW_FORWARD);
        ViewCinematic::SetCinematic(nullptr);
        ViewCinematic::SetInteruptableFlag(true);
        ViewCinematic::Init();
        gShellSettings.mAttractMode = 0;
        camera->SetPosition(KedoVector3(0.0f, 5.0f, 0.0f));
        camera->SetRotation(KedoQuaternion());
        camera->UpdatePosition(0.0f);
        scene = new Cinematic;
    }
    void TearDown() override {
        if (scene) scene->Release();
        ViewCinematic::SetCinematic(nullptr);
        for (Path* p : paths) p->Release();
        gShellSettings.mAttractMode = 0;
        ViewsTest::TearDown();
    }
    Path* MakePath(int speedType, float speedValue, std::initializer_list<Pt> points) {
        auto* path = new (true) Path(0u, 0u, 0, speedType, speedValue);
        for (const Pt& p : points)
            path->Append(PathPoint(KedoVector3(p.x, p.y, p.z), 0.0f, 0u, p.travel, p.hold, p.orientation));
        paths.push_back(path);
        return path;
    }
    // Steps the scene until `time` has elapsed (at most); false when it ended before.
    bool PlayTo(float time) {
        while (scene->GetElapsed() + kStep * 0.5f < time)
            if (!scene->Update(kStep)) return false;
        return true;
    }
    // An object known to the live-object registry by the CRC of its name.
    GameObject* Named(const char* name, const KedoVector3& position, bool registered = true) {
        GameObject* o = Add(name, position);
        o->SetNameCRC(CalcStrCRC(name, 0));
        o->SetSeqNo(gameSimWorld->GetObjectList().TakeSequence());
        if (registered) {
            EXPECT_TRUE(gameSimWorld->ObjectAdd(o));
        }
        return o;
    }
    KedoVector3 CameraAt() const { return camera->GetPosition(); }
    KedoVector3 CameraFront() const {
        const KedoMatrix m(camera->GetRotation(), camera->GetPosition());
        return KedoVector3(m.front.x, m.front.y, m.front.z);
    }

    Cinematic* scene = nullptr;
    std::vector<Path*> paths;
};

inline void ExpectNear(const KedoVector3& a, const KedoVector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace cinematictest
