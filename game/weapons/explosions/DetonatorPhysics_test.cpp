/*
 * Tests grenades and detonators by stepping their physics by hand. Triggers are packed into the
 * pads of the current lock-step turn, which is where DetonatorPhysics reads them, and shooters are
 * entered in the live-object list, where it looks them up. Each step is then judged by whether the
 * shot is still live and by how many bodies the physics manager counts, which tells going off from
 * merely vanishing. The last test reads class files from the demo disc instead of text written
 * here.
 */
#include "game/weapons/explosions/DetonatorPhysics.h"

#include "engine/scene/collision/KedoCollision.h"
#include "game/app/NetGame.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/shell/ShellState.h"
#include "game/weapons/explosions/BeamClass.h"
#include "game/weapons/explosions/DetonatorClass.h"
#include "game/weapons/explosions/GrenadeClass.h"
#include "game/weapons/explosions/GrenadePhysics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixture owns every object passed through Keep and releases them together at the end, so a
// test can go on asking a detonator whether it is live after it has been killed.
class GrenadeTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Start();
        SetPads(false, false, false);
    }
    void TearDown() override {
        // Match mode and the shell's pad are global and would carry over into the next test. The
        // held objects are released before the base class takes the world down.
        MultiplayerManager::Enable(false);
        gShellSettings.mMainPad = 0;
        for (GameObject* o : held) o->Release();
        held.clear();
        ObjectsTest::TearDown();
    }
    // The triggers every pad holds in the current lock-step turn.
    static void SetPads(bool primary, bool secondary, bool special) {
        // All four pads get the same triggers, so these tests do not depend on which pad the
        // shooter maps to; that mapping has its own test below.
        for (int p = 0; p < 4; ++p) {
            SIM_CONTROLS controls{};
            controls.fire_primary = primary;
            controls.fire_secondary = secondary;
            controls.fire_special = special;
            Pack(controls, *NetGame::Turns::GetPad(p));
        }
    }
    GameObject* Keep(GameObject* o) {
        held.push_back(o);
        return o;
    }
    // A unit in the live-object list that fired the shots.
    GameObject* Shooter(unsigned int seq, int player) {
        auto* unit = Keep(new (true) GameObject(nullptr));
        unit->SetSeqNo(seq);
        unit->SetPlayerIndex(player);
        // ApplyDynamics finds the shooter through this list by its sequence number; a unit left
        // out of it would make the detonator vanish on its first step.
        EXPECT_TRUE(gameSimWorld->ObjectAdd(unit));
        return unit;
    }
    DetonatorPhysics* Detonator(GameObjectClass* cls, unsigned int shooterSeq, int channel) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        // The descriptor's owner sequence ties the shot to its shooter. The number need not belong
        // to a living unit, which the orphan case below makes use of.
        desc.ownerSeq = shooterSeq;
        auto* physics = static_cast<DetonatorPhysics*>(Keep(cls->Build(desc))->GetTransform());
        // Set after building, because a freshly cloned detonator is on channel 0 whatever its
        // template had.
        physics->SetChannel(channel);
        return physics;
    }
    std::vector<GameObject*> held;
};

TEST_F(GrenadeTest, GravityScaleGivesTheFall) {
    // Full, no, reversed and half gravity. After two steps of 0.1 the expected vertical speeds are
    // -1.47, 0, 1.47 and -0.735, from -9.8 * scale * 0.1 * 1.5.
    const float scales[] = {1.0f, 0.0f, -1.0f, 0.5f};
    for (float scale : scales) {
        auto* cls = static_cast<GrenadeClass*>(
            classtest::MakeClass("grenade_fall",
                                 "[GameObjectClass]\nclassLabel = \"grenade\"\ngeometryName = "
                                 "\"crate.msh\"\n[Physics]\nvelocForward = 20\n"
                                 "gravityScale = " +
                                     std::to_string(scale) + "\n",
                                 gGrenade));
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->GetGravityScale(), scale);
        EXPECT_EQ(cls->GetPreSimulationTime(), 0.0f);
        GameObject* grenade = Keep(Build(cls));
        auto* physics = KedoCast<GrenadePhysics>(grenade->GetTransform());
        ASSERT_NE(physics, nullptr);
        physics->ApplyDynamics(0.1f);
        physics->ApplyDynamics(0.1f);
        // Launched along its front at its forward speed; falling (or rising) at 9.8 x the scale. The
        // rigid body's velocity runs half a step ahead of its position: 1.5 steps' worth after two.
        EXPECT_NEAR(physics->GetAcceleration().y, -9.8f * scale, 1e-3f) << scale;
        EXPECT_NEAR(physics->GetVelocity().y, -9.8f * scale * 0.1f * 1.5f, 1e-3f) << scale;
        // Gravity must not touch the forward speed, which stays at the 20 given in the file.
        EXPECT_NEAR(physics->GetVelocity().z, 20.0f, 1e-3f) << scale;
        EXPECT_EQ(physics->GetVelocity().x, 0.0f);
    }
    // Without a file value the prototype's full gravity.
    auto* plain = static_cast<GrenadeClass*>(
        classtest::MakeClass("grenade_plain", "[GameObjectClass]\nclassLabel = \"grenade\"\n", gGrenade));
    EXPECT_EQ(plain->GetGravityScale(), 1.0f);
}

// Which step (1-based) sets a detonator off, given the triggers held at each step; 0 for none.
struct PressCase {
    const char* what;
    int channel;
    // One entry for each step, holding the three flags in the order SetPads takes them.
    std::vector<std::vector<bool>> steps; // primary, secondary, special
    int goesOff;
};

// In the first case the throwing press is held for steps 1 and 2, so nothing happens; step 3
// releases it and step 4 is a fresh press. Channels 3 and -1 lie outside the three triggers, so
// even pressing everything never sets them off.
TEST_F(GrenadeTest, DetonatorsGoOffOnAFreshPressOfTheirGroupsTrigger) {
    const std::vector<bool> none{false, false, false}, primary{true, false, false},
        secondary{false, true, false}, special{false, false, true}, all{true, true, true};
    const PressCase cases[] = {
        {"the throwing press held, released, pressed again", 0, {primary, primary, none, primary}, 4},
        {"a press of its own group", 1, {none, secondary}, 2},
        {"special", 2, {none, special}, 2},
        {"another group's trigger", 0, {none, secondary, special, none}, 0},
        {"channel 3", 3, {none, all, none, all}, 0},
        {"channel -1", -1, {none, all, none, all}, 0},
    };
    GameObjectClass* blast = classtest::MakeClass("det_blast", "[GameObjectClass]\n");
    auto* cls = static_cast<DetonatorClass*>(classtest::MakeClass(
        "det", "[GameObjectClass]\nclassLabel = \"detonator\"\n[Physics]\ndetonateClass = \"det_blast\"\n",
        gDetonator));
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->detonateClass, blast);
    unsigned int seq = 10;
    for (const PressCase& c : cases) {
        // A new sequence number for each case, since the shooters of earlier cases stay in the
        // list until the test ends and a shared number would make the lookup ambiguous.
        Shooter(++seq, 0);
        SetPads(false, false, false);
        DetonatorPhysics* detonator = Detonator(cls, seq, c.channel);
        EXPECT_EQ(detonator->GetChannel(), c.channel);
        int off = 0;
        // Stops at the first step that sets it off, as a killed detonator is not to be stepped
        // again.
        for (size_t step = 0; step < c.steps.size() && off == 0; ++step) {
            SetPads(c.steps[step][0], c.steps[step][1], c.steps[step][2]);
            // Taken just before the step, so the difference is what this one step added: the
            // detonation object. The killed detonator is still held and still counted.
            const int before = PhysicsManager::Get()->GetCount();
            detonator->ApplyDynamics(PhysicsManager::kFixedStep);
            if (!detonator->IsLive()) {
                off = int(step) + 1;
                // The detonation class is built where it lay.
                EXPECT_EQ(PhysicsManager::Get()->GetCount(), before + 1) << c.what;
            }
        }
        EXPECT_EQ(off, c.goesOff) << c.what;
    }
}

TEST_F(GrenadeTest, DetonatorsVanishWithoutTheirShooterOrTheirDetonationClass) {
    auto* bare = static_cast<DetonatorClass*>(
        classtest::MakeClass("det_bare", "[GameObjectClass]\nclassLabel = \"detonator\"\n", gDetonator));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->detonateClass, nullptr);
    // Set off without a detonation class: it just goes.
    Shooter(20, 0);
    DetonatorPhysics* quiet = Detonator(bare, 20, 0);
    // A step with the triggers up clears the press assumed at the start. Without it the press
    // below would pass for the throwing press still held, and nothing would go off.
    quiet->ApplyDynamics(PhysicsManager::kFixedStep);
    SetPads(true, false, false);
    int before = PhysicsManager::Get()->GetCount();
    quiet->ApplyDynamics(PhysicsManager::kFixedStep);
    EXPECT_FALSE(quiet->IsLive());
    // The same count as before the step means that nothing was built, unlike the cases above,
    // where the count rises by one.
    EXPECT_EQ(PhysicsManager::Get()->GetCount(), before);

    // Its shooter destroyed, it vanishes on its next step without going off.
    GameObjectClass* blast = classtest::MakeClass("det_blast2", "[GameObjectClass]\n");
    auto* cls = static_cast<DetonatorClass*>(classtest::MakeClass(
        "det_armed",
        "[GameObjectClass]\nclassLabel = \"detonator\"\n[Physics]\ndetonateClass = \"det_blast2\"\n",
        gDetonator));
    ASSERT_EQ(cls->detonateClass, blast);
    GameObject* shooter = Shooter(21, 0);
    SetPads(false, false, false);
    DetonatorPhysics* armed = Detonator(cls, 21, 0);
    // Arms it by a step with no trigger held, so that the press after the kill would set it off if
    // the shooter were still there.
    armed->ApplyDynamics(PhysicsManager::kFixedStep);
    EXPECT_TRUE(armed->IsLive());
    shooter->Kill();
    // A fresh press in the same step the shooter is found missing. ApplyDynamics checks for the
    // shooter before it reads the trigger, so the unchanged count shows that the detonator
    // vanished and did not go off.
    SetPads(true, false, false);
    before = PhysicsManager::Get()->GetCount();
    armed->ApplyDynamics(PhysicsManager::kFixedStep);
    EXPECT_FALSE(armed->IsLive());
    EXPECT_EQ(PhysicsManager::Get()->GetCount(), before);

    // A shooter that never existed: gone on the first step.
    DetonatorPhysics* orphan = Detonator(cls, 999, 0);
    // No unit has sequence 999, so the lookup finds nothing and the shot is removed before any
    // trigger is read.
    orphan->ApplyDynamics(PhysicsManager::kFixedStep);
    EXPECT_FALSE(orphan->IsLive());
}

TEST_F(GrenadeTest, DetonatorsReadTheirShootersPadAndNeverAPadThatDoesNotExist) {
    struct Case {
        // The mode decides which index picks the pad: the shooter's player index in a match,
        // otherwise the shell's main pad. Only pressedPad has its primary trigger held, so a true
        // result proves that exactly this pad was read.
        bool multiplayer;
        int shooterPlayer;
        int singlePlayerPad;
        int pressedPad;
        bool pressed;
    };
    const Case cases[] = {
        {false, -1, 2, 2, true}, // single player: the shell's pad, whoever threw it
        {false, 0, 2, 0, false}, //   ... not the shooter's own index
        {true, 1, 0, 1, true},   // a match: the shooter's own pad
        {true, 1, 0, 0, false},
        {true, -1, 0, 0, false}, // a computer-driven shooter has no pad: never pressed
        {false, 0, 7, 0, false}, // a shell pad outside 0 to 3 is not read
    };
    for (const Case& c : cases) {
        MultiplayerManager::Enable(c.multiplayer);
        gShellSettings.mMainPad = int8_t(c.singlePlayerPad);
        auto* shooter = Keep(new (true) GameObject(nullptr));
        // This shooter is not added to the live-object list, because IsPressed is given the unit
        // itself and makes no lookup.
        shooter->SetPlayerIndex(c.shooterPlayer);
        // Every pad is rewritten for each case, so a press from the case before cannot linger.
        for (int p = 0; p < 4; ++p) {
            SIM_CONTROLS controls{};
            controls.fire_primary = p == c.pressedPad;
            Pack(controls, *NetGame::Turns::GetPad(p));
        }
        // Channel 0 reads the primary trigger, the only one this test presses.
        EXPECT_EQ(DetonatorPhysics::IsPressed(shooter, 0), c.pressed)
            << c.multiplayer << " " << c.shooterPlayer << " " << c.singlePlayerPad << " " << c.pressedPad;
    }
}

TEST_F(GrenadeTest, ContactsLeaveADetonatorAlone) {
    auto* cls = static_cast<DetonatorClass*>(classtest::MakeClass(
        "det_touch", "[GameObjectClass]\nclassLabel = \"detonator\"\ngeometryName = \"crate.msh\"\n",
        gDetonator));
    Shooter(30, 0);
    DetonatorPhysics* detonator = Detonator(cls, 30, 0);
    GameObject* wall = Keep(Build(classtest::MakeClass("det_wall", "[GameObjectClass]\n")));
    // Called directly with a real object's transform: the override does nothing, so the detonator
    // has to be live afterwards.
    detonator->CollisionCallBack(wall->GetTransform(), 1.0f, KedoVector3(0, 0, 0), KedoVector3(0, 1, 0));
    EXPECT_TRUE(detonator->IsLive());
    // Its shape is a box of its dimensions about its origin.
    const KedoSphere& sphere = detonator->GetOwner()->GetCollision()->GetSphere();
    const KedoVector4& dims = detonator->GetOwner()->GetDimensions();
    // The template's shape was replaced by a box made from the dimensions, and the built object
    // has to carry it. The mesh named in the class text supplies those dimensions, so the radius
    // comes out above zero.
    EXPECT_EQ(sphere.size.x, dims.x);
    EXPECT_EQ(sphere.position.y, 0.0f);
    EXPECT_GT(sphere.radius, 0.0f);
}

// The demo disc's grenade, charge and beam, read as the game reads them, with the stock
// explosions they end in on the disc beside them.
class DemoOrdnanceTest : public ObjectsTest {};

TEST_F(DemoOrdnanceTest, TheDemoDiscsShotsReadAsWritten) {
    for (const char* name : {"explosion5", "explosion10", "explosion20"}) {
        const std::string file = std::string(name) + ".odf";
        // Put on the disc before the classes are made, because the grenade and the charge name
        // these explosions and resolve them while their own files are read.
        Put(file, Demo(("Data/odf/" + file).c_str()));
    }
    Start();
    auto* grenade = static_cast<GrenadeClass*>(
        classtest::MakeClass("hover_grenade", Demo("Data/odf/hover_grenade.odf"), gGrenade));
    ASSERT_NE(grenade, nullptr);
    EXPECT_EQ(grenade->GetGravityScale(), 1.0f);
    EXPECT_GT(grenade->velocForward, 0.0f);
    ASSERT_NE(grenade->GetExplosionClass(), nullptr);
    // Comparing with the loader's own entry shows that the grenade refers to the shared class and
    // not to a second one of the same name.
    EXPECT_EQ(grenade->GetExplosionClass(), ClassLoader::GetLoader()->FindItem("explosion10"));
    auto* charge = static_cast<DetonatorClass*>(
        classtest::MakeClass("hover_charge", Demo("Data/odf/hover_charge.odf"), gDetonator));
    ASSERT_NE(charge, nullptr);
    EXPECT_NE(charge->detonateClass, nullptr);
    EXPECT_EQ(charge->detonateClass, ClassLoader::GetLoader()->FindItem("explosion20"));
    GameObjectClass* beam = classtest::MakeClass("blue_beam", Demo("Data/odf/blue_beam.odf"), gBeam);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetVelocForward(), 300000000.0f);
}

} // namespace
