#include "game/environment/particles/ParticleEmitterObject.h"

#include "engine/config/ConsoleOutput.h"
#include "engine/config/VarSys.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/environment/particles/EmitterPoint.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitter.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleFixture_test.h"
#include "game/environment/particles/ParticleGeometryDesc.h"
#include "game/environment/particles/ParticleKeys.h"
#include "game/environment/particles/ParticleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace particlekeys;

// A burst: 20 particles at 100 a second, each living 1 s.
const char* const kBurst = "MaxParticles(20);\nParticleState()\n{\nLifeTime(1);\n}\n";
// A steady stream: 10 a second for as long as the object runs.
const char* const kStream = "MaxParticles(100000);\nParticleState()\n{\nLifeTime(1);\n}\n";

class EmitterObjectTest : public ParticleDiscTest {
protected:
    void SetUp() override {
        ParticleDiscTest::SetUp();
        camera = new (false) KedoCamera(640, 480, 1.0f, 5000.0f, 1.5707964f, 1.0f);
        KedoSceneManager::sRenderTransparentState = true;
    }
    void TearDown() override {
        ParticleManager::Destroy();
        for (ParticleEmitterObject* o : objects) o->Release();
        for (ParticleEmitterDesc* d : descs) d->Release();
        camera->Release();
        // Every point went back to the pool.
        EXPECT_TRUE(EmitterPoint::sNumFreeEmitterPoints == -1 ||
                    EmitterPoint::sNumFreeEmitterPoints == EmitterPoint::kPoolSize);
        ParticleDiscTest::TearDown();
    }
    // A description with this body and a recording geometry.
    ParticleEmitterDesc* Desc(const std::string& body, const std::string& extra = "") {
        static int serial = 0;
        const std::string name = "e" + std::to_string(serial++);
        Put(name + ".pse", "ParticleEmitter(\"" + name + "\")\n{\n" + ForgeKey("k", kEmitRate) + "(100);\n" +
                               extra + body + "\n}\n");
        MountAll();
        ParticleEmitterDesc* desc = ParticleEmitterDesc::Get(name.c_str());
        EXPECT_NE(desc, nullptr);
        if (!desc) return nullptr;
        descs.push_back(desc);
        if (desc->mGeometry) desc->mGeometry->Release();
        geometry = new RecordingGeometry();
        desc->mGeometry = geometry;
        geometry->SetEmitterDesc(desc);
        return desc;
    }
    ParticleEmitterObject* Make(ParticleEmitterDesc* desc, KedoObject* parent = nullptr) {
        ParticleEmitterObject* o = ParticleManager::CreateObjectHandled(
            KedoQuaternion(), KedoVector3(0, 0, 0), desc, parent, false, false);
        objects.push_back(o);
        return o;
    }
    // One view: the manager counts it, then the object draws.
    void Draw(ParticleEmitterObject* o) {
        geometry->drawn.clear();
        ParticleManager::Render(camera);
        o->RenderAll(camera, o->GetWorldMatrix(nullptr), 0);
    }
    // The camera straight behind the object's visibility centre at distance d.
    void CameraAt(float d) { camera->SetPosition(KedoVector3(0.0f, 0.0f, -d)); }

    KedoCamera* camera = nullptr;
    RecordingGeometry* geometry = nullptr;
    std::vector<ParticleEmitterObject*> objects;
    std::vector<ParticleEmitterDesc*> descs;
};

// Twice the path radius of an object at rest with the default 5 x 5 x 5 box.
const float kTwoRadii = 2.0f * std::sqrt(75.0f);

TEST_F(EmitterObjectTest, NothingIsDrawnBeforeTheFirstUpdateWhichCommitsASecondPoint) {
    ParticleEmitterObject* o = Make(Desc(kStream));
    EXPECT_EQ(o->CountPoints(), 1);
    Draw(o);
    EXPECT_TRUE(geometry->drawn.empty());
    EXPECT_TRUE(o->Update(0.01f));
    EXPECT_EQ(o->CountPoints(), 2);
    Draw(o);
    EXPECT_FALSE(geometry->drawn.empty());
}

TEST_F(EmitterObjectTest, PointsAreCommittedOnlyWhenTheMotionChanges) {
    const float turnX = std::sin(0.5f * 0.25f), smallTurnX = std::sin(0.5f * 0.1f);
    const struct {
        const char* what;
        KedoQuaternion rotation;
        KedoVector3 step; // movement over the 0.3 s update after the object has rested
        int points;
    } cases[] = {
        {"at rest", KedoQuaternion(), {0, 0, 0}, 2},
        {"turned by 0.124 in x", KedoQuaternion(turnX, 0, 0, std::cos(0.5f * 0.25f)), {0, 0, 0}, 3},
        {"turned by 0.05 in x", KedoQuaternion(smallTurnX, 0, 0, std::cos(0.5f * 0.1f)), {0, 0, 0}, 2},
        {"moving at 0.5 a second", KedoQuaternion(), {0.15f, 0, 0}, 3},
        {"moving at 0.005 a second", KedoQuaternion(), {0.0015f, 0, 0}, 2},
    };
    for (const auto& c : cases) {
        ParticleEmitterObject* o = Make(Desc(kStream));
        // Steps of 0.3 s use up the commit countdown every time.
        for (int i = 0; i < 3; ++i) o->Update(0.3f);
        ASSERT_EQ(o->CountPoints(), 2) << c.what;
        o->SetRotation(c.rotation);
        o->SetPosition(o->GetPosition() + c.step);
        o->Update(0.3f);
        EXPECT_EQ(o->CountPoints(), c.points) << c.what;
    }
}

TEST_F(EmitterObjectTest, UnpausingLetsTheNextUpdateCommitAtOnce) {
    for (bool pause : {false, true}) {
        ParticleEmitterObject* o = Make(Desc(kStream));
        o->Update(0.01f); // first commit; the countdown is now 0.02
        if (pause) {
            o->Pause();
            o->UnPause();
        }
        o->SetPosition(KedoVector3(1, 0, 0));
        o->Update(0.01f);
        EXPECT_EQ(o->CountPoints(), pause ? 3 : 2) << pause;
    }
}

TEST_F(EmitterObjectTest, ABurstStopsAfterItsLastParticleAndFinishesWhenThatHasDied) {
    ParticleEmitterDesc* desc = Desc(kBurst);
    ASSERT_FLOAT_EQ(desc->GetLifeTime(), 0.19f);
    ParticleEmitterObject* o = Make(desc);
    for (int i = 0; i < 50; ++i) o->Update(0.01f);
    Draw(o);
    ASSERT_EQ(geometry->drawn.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(geometry->drawn[i].age, 0.5f - 0.01f * float(i), 1e-4f) << i;
        EXPECT_EQ(geometry->drawn[i].index, i);
    }
    while (o->Update(0.01f)) {
    }
    EXPECT_GT(o->GetAge(), 1.19f);
    EXPECT_LT(o->GetAge(), 1.205f);
    EXPECT_TRUE(o->GetEmitters().GetCount() == 0);
}

TEST_F(EmitterObjectTest, LosingItsParentStopsEmissionAndTheParticlesRunOut) {
    auto* unit = new (false) KedoObject("unit");
    ParticleEmitterObject* o = Make(Desc(kStream), unit);
    o->Update(0.1f);
    EXPECT_FALSE(o->IsStopped());
    o->Detach();
    o->Update(0.1f);
    EXPECT_TRUE(o->IsStopped());
    EXPECT_FLOAT_EQ(o->GetEmitters().GetFirst()->GetValue()->mStopTime, 0.1f); // its age when it saw the loss
    int updates = 0;
    while (o->Update(0.1f)) ++updates;
    EXPECT_LE(updates, 11); // one particle life after the stop
    unit->Release();
}

TEST_F(EmitterObjectTest, DistanceCullsFadesAndDropsDetailClasses) {
    const float cull = 80.0f * std::sqrt(75.0f); // no cull key: 80 bounding radii
    const struct {
        float lodDistance; // d - 2 path radii
        bool noLod;
        bool drawn;
        float alpha;
        int maxLod;
        float lodFade;
    } cases[] = {
        {50.0f, false, true, 1.0f, 4, 1.0f},        {280.0f, false, true, 1.0f, 3, 0.5f}, // L2 = 180: v = 1.5
        {280.0f, true, true, 1.0f, 4, 1.0f},        {cull - 100.0f, false, true, 0.5f, 0, 1.0f},
        {cull - 100.0f, true, true, 0.5f, 4, 1.0f}, {cull + 1.0f, true, false, 0.0f, 0, 0.0f},
    };
    for (const auto& c : cases) {
        ParticleEmitterObject* o = Make(Desc(kStream, c.noLod ? ForgeKey("k", kNoLod) + "(1);\n" : ""));
        for (int i = 0; i < 30; ++i) o->Update(0.01f);
        CameraAt(c.lodDistance + kTwoRadii);
        Draw(o);
        ASSERT_EQ(!geometry->drawn.empty(), c.drawn) << c.lodDistance;
        if (!c.drawn) continue;
        EXPECT_NEAR(geometry->drawn[0].alpha, c.alpha, 1e-3f) << c.lodDistance;
        EXPECT_EQ(geometry->drawn[0].maxLod, c.maxLod) << c.lodDistance;
        EXPECT_NEAR(geometry->drawn[0].lodFade, c.lodFade, 1e-3f) << c.lodDistance;
        EXPECT_EQ(gParticleRenderAlpha, 1.0f);
    }
}

TEST_F(EmitterObjectTest, DrawsOncePerViewAndOnlyInTheTransparentPass) {
    ParticleEmitterObject* o = Make(Desc(kStream));
    o->Update(0.1f);
    Draw(o);
    EXPECT_FALSE(geometry->drawn.empty());
    geometry->drawn.clear();
    o->RenderAll(camera, o->GetWorldMatrix(nullptr), 0); // the same view again
    EXPECT_TRUE(geometry->drawn.empty());
    KedoSceneManager::sRenderTransparentState = false;
    Draw(o);
    EXPECT_TRUE(geometry->drawn.empty());
    KedoSceneManager::sRenderTransparentState = true;
    o->mHidden = true;
    Draw(o);
    EXPECT_TRUE(geometry->drawn.empty());
}

TEST_F(EmitterObjectTest, ABeamIsATwoPointChainSetDirectly) {
    ParticleEmitterObject* o = Make(Desc(kStream));
    o->Update(0.01f);
    o->Pause(); // the beam's owner places its ends
    o->SetPointMatrix(0, KedoQuaternion(), KedoVector3(0, 0, 0));
    o->SetPointMatrix(1, KedoQuaternion(), KedoVector3(0, 0, 10));
    EXPECT_EQ(o->GetAge(), 0.0f);
    Draw(o);
    // Particles every 0.01 of the unit segment, 101 of them from 0 to 10 along z, then the burst
    // at the far end.
    ASSERT_EQ(geometry->drawn.size(), 102u);
    EXPECT_NEAR(geometry->drawn[50].position.z, 5.0f, 1e-3f);
    EXPECT_NEAR(geometry->drawn[100].position.z, 10.0f, 1e-3f);
    EXPECT_NEAR(geometry->drawn[101].position.z, 10.0f, 1e-3f);
}

TEST_F(EmitterObjectTest, TheHeadTakesTheWorldHeadingBitForBitThroughEveryTurn) {
    // Each step's head rotation must be the quaternion of the world matrix as it is then, whether
    // the heading is new, the same as the step before, or back to an earlier one. The identity with
    // a z of -0 makes rows that equal the identity's by value but not bit for bit.
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    const KedoQuaternion turns[] = {
        KedoQuaternion(),           KedoQuaternion(),           KedoQuaternion(0.0f, 0.0f, -0.0f, 1.0f),
        KedoQuaternion(s, 0, 0, c), KedoQuaternion(s, 0, 0, c), KedoQuaternion(0, s, 0, c),
        KedoQuaternion(),           KedoQuaternion(0, s, 0, c),
    };
    auto* unit = new (false) KedoObject("unit");
    for (KedoObject* parent : {static_cast<KedoObject*>(nullptr), unit}) {
        ParticleEmitterObject* o = Make(Desc(kStream), parent);
        int step = 0;
        for (const KedoQuaternion& turn : turns) {
            // Under a parent the parent turns, on its own the emitter does.
            (parent ? parent : static_cast<KedoObject*>(o))->SetRotation(turn);
            o->SetPosition(KedoVector3(float(step), 0.0f, 0.0f));
            o->Update(0.01f);
            Draw(o);
            const KedoMatrix world = o->GetWorldMatrix(nullptr);
            const KedoQuaternion expected(world);
            const KedoQuaternion& head = o->GetNewestPoint()->rotation;
            EXPECT_EQ(std::memcmp(&head, &expected, sizeof head), 0)
                << "step " << step << (parent ? " attached" : "");
            EXPECT_EQ(o->GetNewestPoint()->position.x, world.position.x) << "step " << step;
            ++step;
        }
        if (parent) o->Detach();
    }
    unit->Release();
}

TEST_F(EmitterObjectTest, OnlyAStoppedEmitterSaysItOnlyDraws) {
    // Without drawing the scene passes over what only draws: a running emitter keeps its head and
    // commit interval in its walk, a stopped one keeps nothing. Its parent's kept answer follows.
    auto* unit = new (false) KedoObject("unit");
    ParticleEmitterObject* o = Make(Desc(kStream), unit);
    o->Update(0.1f);
    EXPECT_FALSE(o->OnlyDraws());
    EXPECT_FALSE(unit->SubtreeOnlyDraws());
    o->Stop();
    EXPECT_TRUE(o->OnlyDraws());
    EXPECT_TRUE(o->SubtreeOnlyDraws());
    EXPECT_TRUE(unit->SubtreeOnlyDraws());
    o->Detach();
    unit->Release();
}

TEST_F(EmitterObjectTest, TheBoxSpansFromTheFirstLivingPointOfThePathToTheHead) {
    // The object swerves, so that it commits a point nearly every step, and its oldest points die as
    // it goes. With two children whose particles live 1 s and 2 s, the first point of the path is the
    // current point of the longer-lived child, not the first child's.
    const std::string second =
        ForgeKey("k", kNextEmitterInline) + "(\"tail\") { ParticleState() { LifeTime(2); } }";
    for (const std::string& extra : {std::string(), second}) {
        ParticleEmitterObject* o = Make(Desc(kStream, extra));
        CameraAt(10.0f);
        int most = 0;
        for (int step = 0; step < 60; ++step) {
            o->SetPosition(KedoVector3(float(step * step) * 0.05f, std::sin(float(step)), 0.0f));
            ASSERT_TRUE(o->Update(0.1f));
            Draw(o);
            const EmitterPoint* head = o->GetNewestPoint();
            if (!head->GetPrev()) continue;
            const EmitterPoint* first = head;
            while (const EmitterPoint* before = first->GetPrev()) first = before;
            const KedoVector3 expected = (first->position + head->position) * 0.5f + o->GetDesc()->mVisOffset;
            const KedoVector3 centre = o->GetVisTestPos();
            EXPECT_EQ(std::memcmp(&centre, &expected, sizeof centre), 0)
                << "step " << step << (extra.empty() ? "" : " two children");
            most = std::max(most, o->CountPoints());
        }
        // Points were committed and the first ones died, so the first point moved along the path.
        EXPECT_GT(most, 5);
        EXPECT_LT(o->CountPoints(), 60);
        EXPECT_EQ(o->GetEmitters().GetCount(), extra.empty() ? 1 : 2);
    }
}

// The manager.

class ManagerTest : public EmitterObjectTest {};

TEST_F(ManagerTest, ABurstLeavesTheListOneStepAfterItsLastParticleDied) {
    ParticleManager::CreateObject(KedoQuaternion(), KedoVector3(0, 0, 0), Desc(kBurst), nullptr);
    EXPECT_EQ(ParticleManager::GetCount(), 1);
    for (int i = 0; i < 71; ++i) ParticleManager::Update(1.0f / 60.0f); // age 1.183
    EXPECT_EQ(ParticleManager::GetCount(), 1);
    ParticleManager::Update(1.0f / 60.0f); // 1.2: the particle born at 0.19 has lived 1 s
    EXPECT_EQ(ParticleManager::GetCount(), 0);
}

TEST_F(ManagerTest, NullDescriptionsCreateNothing) {
    ParticleManager::CreateObject(KedoQuaternion(), KedoVector3(0, 0, 0), nullptr, nullptr);
    EXPECT_EQ(ParticleManager::GetCount(), 0);
    EXPECT_EQ(ParticleManager::CreateObjectHandled(KedoQuaternion(), KedoVector3(0, 0, 0), nullptr, nullptr,
                                                   true, true),
              nullptr);
    EXPECT_EQ(ParticleManager::GetCount(), 0);
}

TEST_F(ManagerTest, AHandledObjectOffTheListIsNotUpdatedAndCannotBeRemoved) {
    ParticleEmitterObject* o = Make(Desc(kStream));
    ParticleManager::CreateObject(KedoQuaternion(), KedoVector3(0, 0, 0), Desc(kStream), nullptr);
    ParticleManager::Update(0.05f);
    EXPECT_EQ(o->GetAge(), 0.0f);
    EXPECT_FALSE(ParticleManager::RemoveObject(o));
    EXPECT_EQ(ParticleManager::GetCount(), 1);
    ParticleManager::AddToUpdateList(o);
    EXPECT_EQ(ParticleManager::GetCount(), 2);
    EXPECT_TRUE(ParticleManager::RemoveObject(o));
    EXPECT_FALSE(o->IsLive());
    EXPECT_EQ(ParticleManager::GetCount(), 1);
}

TEST_F(ManagerTest, ALongFrameAdvancesObjectsByATenthOfASecond) {
    ParticleEmitterObject* o = Make(Desc(kStream));
    ParticleManager::AddToUpdateList(o);
    const float timer = KedoParticleCache::sTimer;
    ParticleManager::Update(0.5f);
    EXPECT_FLOAT_EQ(o->GetAge(), 0.1f);
    EXPECT_NEAR(KedoParticleCache::sTimer - timer, 0.1f, 1e-5f);
}

TEST_F(ManagerTest, AnEffectUnderAKilledUnitStopsTheNextStep) {
    auto* unit = new (false) KedoObject("unit");
    ParticleEmitterObject* o = ParticleManager::CreateObjectHandled(KedoQuaternion(), KedoVector3(0, 0, 0),
                                                                    Desc(kStream), unit, true, false);
    objects.push_back(o);
    ParticleManager::Update(0.05f);
    unit->Kill();
    ParticleManager::Update(0.05f);
    EXPECT_FALSE(o->IsLive());
    EXPECT_FALSE(o->IsStopped());
    ParticleManager::Update(0.05f);
    EXPECT_TRUE(o->IsStopped());
    o->Detach();
    unit->Release();
}

std::string gConsole;
void CatchConsole(const char* text, unsigned int) {
    gConsole += text;
}

TEST_F(ManagerTest, TheConsoleCommandCountsTheObjects) {
    VarSys::Init();
    ParticleManager::Init();
    ASSERT_NE(VarSys::FindVarItem("particle.emitterobjects"), nullptr);
    for (int i = 0; i < 3; ++i)
        ParticleManager::CreateObject(KedoQuaternion(), KedoVector3(0, 0, 0), Desc(kStream), nullptr);
    gConsole.clear();
    ConsoleOutput::SetWriter(CatchConsole);
    ParticleManager::ProcessCommand(CalcLowerCRC("particle.emitterobjects", 0));
    ConsoleOutput::SetWriter(nullptr);
    EXPECT_EQ(gConsole, "Num objects = 3");
    ParticleManager::Destroy();
    EXPECT_EQ(VarSys::FindVarItem("particle.emitterobjects"), nullptr);
    EXPECT_EQ(ParticleManager::GetCount(), 0);
    VarSys::Done();
}

} // namespace
