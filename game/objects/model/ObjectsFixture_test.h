// Tests only: both worlds over a disc that holds the demo disc's meshes and collision files next to
// the class files a test writes, and a geometry that records how it was drawn.
#pragma once

#include "engine/config/VarSys.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "game/app/AppTestFixture_test.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/GameStepsFixture_test.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Records each draw with the render alpha it was drawn at.
class RecordingGeometry : public KedoGeometry {
public:
    explicit RecordingGeometry(std::vector<std::pair<const RecordingGeometry*, float>>* log) : mLog(log) {}
    void Render(const KedoObject*, KedoCamera*, const KedoMatrix&, unsigned int) const override {
        mLog->push_back({this, KedoCamera::mRenderColor.a});
    }

private:
    std::vector<std::pair<const RecordingGeometry*, float>>* mLog;
};

class ObjectsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        RegisterObjectStepsForTests();
        // At the disc's root, where bare names find them.
        for (const char* file : {"crate.gcm", "buggy.gcm", "buggy_damaged.gcm", "figure.gcm", "crate.col"})
            Put(file, Demo((std::string("Meshes/") + file).c_str()));
    }
    // Mounts the disc and brings up the worlds and the console variable that draws full models.
    void Start() {
        StartWorlds();
        VarSys::CreateInteger("game.render.geometry", 1, 0, -1, 1);
    }
    void TearDown() override {
        classtest::FlushClasses();
        AppTest::TearDown();
    }
    // A file of the built demo disc.
    static std::string Demo(const char* path) {
        std::ifstream in(std::string(KEDO_DEMO_DISC) + "/" + path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Builds one object of the class with a reference for the test.
    static GameObject* Build(GameObjectClass* cls, const KedoVector3& position = {0.0f, 0.0f, 0.0f},
                             int team = 0, unsigned int seq = 0) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.position = position;
        desc.team = team;
        desc.seqNo = seq;
        return cls->Build(desc);
    }
};
