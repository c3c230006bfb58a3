// The player controller against recording ports: what each port type receives, zoom, the
// multiplayer lock, screen-relative steering, landing, the world's bounds and the warnings.
#include "game/app/player/PlayerController.h"

#include "game/ai/AiData.h"
#include "game/ai/RegionList.h"
#include "game/ai/paths/Path.h"
#include "game/ai/world/LandingController.h"
#include "game/ai/world/RegionFeature.h"
#include "game/app/SquadCommandSounds.h"
#include "game/app/Team.h"
#include "game/app/player/PlayerControllerFixture_test.h"
#include "game/app/player/PlayerControllerWrapper.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/ZoneManager.h"
#include "game/objects/model/Physics.h"
#include "game/objects/units/CraftClass.h"
#include "game/objects/units/TurretPhysics.h"
#include "game/views/player/ViewCockpit.h"
#include "game/views/player/hud/BarHandler.h"
#include "game/views/player/hud/CrossHairManager.h"
#include "platform/sound/SoundTestSupport_test.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace playertest;

namespace {

constexpr float kPi = 3.14159265f;

// A turret behaviour whose readiness the test sets, and the hero kind's physics, by type alone.
class TestTurret : public Physics {
public:
    KEDO_TYPE(TestTurret, Physics)
    TestTurret(KedoObject* owner, const GameObjectClass& cls)
        : Physics(owner, KedoRigidBodyDesc{1.0f}, cls) {}
    bool IsReady() const override { return ready; }
    // Starts true, so a test that wants a turret that holds back fire has to clear it.
    bool ready = true;
};
// Adds nothing to Physics but its type, so in the hero case the attached object's type is what
// keeps the weapon port from getting fire messages.
class VaelPhysics : public Physics {
public:
    KEDO_TYPE(VaelPhysics, Physics)
    VaelPhysics(KedoObject* owner, const GameObjectClass& cls)
        : Physics(owner, KedoRigidBodyDesc{1.0f}, cls) {}
};

// A physics whose deploy state the test sets.
class DeployingPhysics : public Physics {
public:
    KEDO_TYPE(DeployingPhysics, Physics)
    DeployingPhysics(KedoObject* owner, const GameObjectClass& cls)
        : Physics(owner, KedoRigidBodyDesc{1.0f}, cls) {}
    int GetDeployState() const override { return deployState; }
    int deployState = 0;
};

// A manoeuvre that runs for a number of updates.
class TestLanding : public LandingController {
public:
    // Counts down before it compares, so a start value of n gives n updates that return true and
    // then false: with 2 the calls see 1, 0 and -1. Left at 0, the manoeuvre ends on its first
    // update.
    bool Update() override { return --updates >= 0; }
    int updates = 0;
};

// Each test starts from a value-initialised struct and sets just the axes and buttons it is about,
// so whatever else arrives at a port comes from the controller.
SIM_CONTROLS Controls() {
    return SIM_CONTROLS{};
}

} // namespace

// The definitions stand outside the unnamed namespace, yet can name its classes, because its
// members are visible in the enclosing scope of the same file.
KEDO_TYPE_DEFINE(TestTurret);
KEDO_TYPE_DEFINE(VaelPhysics);
KEDO_TYPE_DEFINE(DeployingPhysics);

// Each port type gets its messages in the fixed order; a recoil part gets none. Weapons fire only
// while the turrets are ready and never from the hero's unit.
TEST_F(PlayerControllerTest, MessagesPerPortTypeInOrder) {
    // Only the weapon port's messages differ between the cases; what the other ports should get is
    // written once in the loop and must hold for all of them.
    struct Case {
        const char* what;
        bool hero;
        bool waitForTurret;
        bool turretReady;
        std::vector<Message> weapon;
    };
    // A turret that is not ready and a hero are held back differently: the first still gets
    // messages 5 to 7 but with the value 0, the second gets none of them. In the plain case the
    // turret is not ready either, which must not matter because the unit lacks the wait flag.
    const Case cases[] = {
        {"plain", false, false, false, {U(5, 1), U(6, 0), U(7, 1), O(13, nullptr), U(14, 0)}},
        {"turret ready", false, true, true, {U(5, 1), U(6, 0), U(7, 1), O(13, nullptr), U(14, 0)}},
        {"turret not ready", false, true, false, {U(5, 0), U(6, 0), U(7, 0), O(13, nullptr), U(14, 0)}},
        {"hero", true, false, true, {O(13, nullptr), U(14, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer();
        unit->SetObjectFlags(c.waitForTurret ? OBJECT_FLAG_WAITFORTURRET : 0u);
        if (c.hero) {
            auto* hero = new (true) VaelPhysics(unit, PlayerClass());
            unit->AttachTransform(hero);
            hero->Release();
        }
        auto* turret = new (true) TestTurret(unit, PlayerClass());
        turret->ready = c.turretReady;
        MessagePort* physics = Bind(PORT_PHYSICS);
        MessagePort* turretPort = Bind(PORT_TURRET, turret);
        MessagePort* weapon = Bind(PORT_WEAPON);
        MessagePort* own = Bind(PORT_CONTROLLER);
        MessagePort* recoil = Bind(PORT_RECOIL);
        // Released only after the port has been bound to the turret; the test does not use the
        // pointer after this.
        turret->Release();

        SIM_CONTROLS in = Controls();
        // The four axes have different values, so two swapped axes would show up. All are exact
        // binary fractions, which lets the messages be compared for equality.
        in.throttle = 0.5f;
        in.strafe = -0.25f;
        in.steer = 0.75f;
        in.pitch = -0.5f;
        in.fire_primary = true;
        in.fire_special = true;
        Step(in);

        // Pitch goes out before steer, though the test sets them the other way round. The fire
        // values stay 1, 0, 1 on this port in every case, so neither an unready turret nor the
        // hero's type may hold them back here.
        EXPECT_EQ(Drain(physics), (std::vector<Message>{F(0, 0.5f), F(1, -0.25f), F(2, -0.5f), F(3, 0.75f),
                                                        U(5, 1), U(6, 0), U(7, 1), O(13, nullptr)}));
        // Of the four axes only strafe reaches the turret port.
        EXPECT_EQ(Drain(turretPort), (std::vector<Message>{F(1, -0.25f), U(8, 1), O(13, nullptr)}));
        EXPECT_EQ(Drain(weapon), c.weapon);
        EXPECT_EQ(Drain(own), (std::vector<Message>{O(13, nullptr)}));
        EXPECT_TRUE(Drain(recoil).empty());
        // The fixture is rebuilt by hand so that no unit, port or flag carries over to the next
        // case. The SetUp after the last case is matched by the TearDown that gtest runs when the
        // body ends, so the two calls must stay paired.
        TearDown();
        SetUp();
    }
}

// Zoom divides pitch and steer while the zoom button is held on a class that zooms; a class whose
// zoom factor is 1 never enters zoom mode.
TEST_F(PlayerControllerTest, ZoomScalesSteeringOnlyForClassesThatZoom) {
    struct Case {
        float factor;
        bool button;
        float steer, pitch;
        bool zoomed;
        float cameraZoom;
    };
    // Factor 4 turns a steer of 1 into 0.25 and a pitch of -1 into -0.25. The first case holds the
    // button on a class that cannot zoom, the last has a class that can but the button up; both
    // must leave the values alone.
    const Case cases[] = {
        {1.0f, true, 1.0f, -1.0f, false, 1.0f},
        {4.0f, true, 0.25f, -0.25f, true, 4.0f},
        {4.0f, false, 1.0f, -1.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " button " << c.button);
        MakePlayer();
        PlayerClass().zoomFactor = c.factor;
        GameCamera::ResetRecords();
        // Cleared after the records are reset, so a true value further down can only have been set
        // by this case's update.
        GameCamera::Instance(0)->snap = false;
        MessagePort* physics = Bind(PORT_PHYSICS);
        SIM_CONTROLS in = Controls();
        in.steer = 1.0f;
        in.pitch = -1.0f;
        in.zoom = c.button;
        Step(in);
        const std::vector<Message> got = Drain(physics);
        // Eight messages are four axes, three fire values and the object message. The assertion
        // also guards the indexing below, which relies on pitch being third and steer fourth.
        ASSERT_EQ(got.size(), 8u);
        EXPECT_EQ(got[2], F(2, c.pitch));
        EXPECT_EQ(got[3], F(3, c.steer));
        EXPECT_EQ(CrossHairManager::Instance(0)->IsZoomed(), c.zoomed);
        // Zooming doubles the lock range here although the factor is 4, so the range is not simply
        // scaled by the zoom factor.
        EXPECT_EQ(CrossHairManager::Instance(0)->GetLockRange(), c.zoomed ? 200.0f : 100.0f);
        EXPECT_EQ(GameCamera::Instance(0)->zoomed, c.zoomed);
        EXPECT_EQ(GameCamera::Instance(0)->snap, c.zoomed); // a change of zoom jumps the camera
        EXPECT_EQ(GameCamera::Instance(0)->zoom, c.cameraZoom);
        EXPECT_EQ(ViewCockpit::curZoom, c.cameraZoom);
        TearDown();
        SetUp();
    }
}

// While a multiplayer round holds the controls, nothing fires and the unit cannot move, but it can
// still turn.
TEST_F(PlayerControllerTest, MultiplayerLockKeepsOnlySteering) {
    MakePlayer();
    MessagePort* physics = Bind(PORT_PHYSICS);
    MultiplayerManager::Enable(true);
    MultiplayerManager::lockedControl = true;
    SIM_CONTROLS in = Controls();
    in.throttle = 1.0f;
    in.strafe = 1.0f;
    in.pitch = 1.0f;
    in.steer = -0.5f;
    // All inputs that the lock should hold back are at full, so a zero in the expected messages
    // can only come from the lock and not from an idle control.
    in.fire_primary = in.fire_secondary = in.fire_special = true;
    Step(in);
    // Pitch is zeroed together with throttle and strafe, and only steer passes. The fire values
    // are sent as 0 instead of being left out, so the port still gets its eight messages in the
    // usual order.
    EXPECT_EQ(Drain(physics), (std::vector<Message>{F(0, 0.0f), F(1, 0.0f), F(2, 0.0f), F(3, -0.5f), U(5, 0),
                                                    U(6, 0), U(7, 0), O(13, nullptr)}));
}

// Screen-relative steering: the stick gives a direction on screen (turned by the camera's yaw); the
// unit drives when that direction lies within 0.8 of its heading and steers by 4 × the difference,
// pushed out by 0.05 and capped at 2.
TEST_F(PlayerControllerTest, DirectControlsSteerTowardsTheStickDirection) {
    struct Case {
        const char* what;
        KedoVector3 facing;
        float cameraYaw;
        float stickThrottle, stickSteer;
        float throttle, steer;
    };
    // The difference e is camera yaw plus stick angle minus heading. For e = -0.3 the steer is -(4
    // × 0.3 + 0.05) = -1.25; for 0.5 it would be 2.05 and is capped at 2; at 0.05 it is still 0.
    // With e = π/2, beyond 0.8, the unit turns at the cap without driving. Facing -x is a heading
    // of -π/2, so a stick pointing ahead gives +π/2 there.
    const Case cases[] = {
        {"e = 0", {0, 0, 1}, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {"e = pi/2 by the stick", {0, 0, 1}, 0.0f, 0.0f, 1.0f, 0.0f, 2.0f},
        {"e = 0.5", {0, 0, 1}, 0.5f, 1.0f, 0.0f, 1.0f, 2.0f},
        {"e = 0.05", {0, 0, 1}, 0.05f, 1.0f, 0.0f, 1.0f, 0.0f},
        {"e = -0.3", {0, 0, 1}, -0.3f, 1.0f, 0.0f, 1.0f, -1.25f},
        {"facing the camera's way behind", {0, 0, -1}, kPi, 1.0f, 0.0f, 1.0f, 0.0f},
        {"heading wraps: facing -x, stick ahead", {-1, 0, 0}, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer();
        unit->SetObjectFlags(OBJECT_FLAG_DIRECTCONTROLS);
        unit->SetObjectMatrix(DirectionMatrix(c.facing, {0, 1, 0}, {0, 0, 0}));
        GameCamera::Instance(0)->yaw = c.cameraYaw;
        MessagePort* physics = Bind(PORT_PHYSICS);
        SIM_CONTROLS in = Controls();
        in.throttle = c.stickThrottle;
        in.steer = c.stickSteer;
        Step(in);
        const std::vector<Message> got = Drain(physics);
        ASSERT_EQ(got.size(), 8u);
        EXPECT_EQ(got[0], F(0, c.throttle));
        // The steer comes out of angle arithmetic and needs a tolerance, while the throttle is
        // expected to be exactly 0 or 1.
        EXPECT_NEAR(MessagePort::ToFloat(got[3].value), c.steer, 1e-4f);
        TearDown();
        SetUp();
    }
}

// A stick within 0.1 of its centre leaves screen-relative steering alone.
TEST_F(PlayerControllerTest, DirectControlsIgnoreAStickNearItsCentre) {
    MakePlayer();
    unit->SetObjectFlags(OBJECT_FLAG_DIRECTCONTROLS);
    MessagePort* physics = Bind(PORT_PHYSICS);
    SIM_CONTROLS in = Controls();
    // The value is 3/32, an exact float just below 0.1. The two axes together have a length of
    // about 0.133, so the limit applies to each axis and not to the length. Read as a direction,
    // this stick would point to -π/4 and the steer would be capped at -2.
    in.throttle = 0.09375f;
    in.steer = -0.09375f;
    Step(in);
    const std::vector<Message> got = Drain(physics);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0], F(0, 0.09375f));
    EXPECT_EQ(got[3], F(3, -0.09375f));
}

// Flyers take the stick's forward axis as pitch and the strafe axis as throttle.
TEST_F(PlayerControllerTest, FlyerControlsRemapTheAxes) {
    MakePlayer();
    unit->SetObjectFlags(OBJECT_FLAG_FLYERCONTROLS);
    MessagePort* physics = Bind(PORT_PHYSICS);
    SIM_CONTROLS in = Controls();
    in.throttle = 0.5f;
    in.strafe = -0.75f;
    in.pitch = 0.25f;
    Step(in);
    const std::vector<Message> got = Drain(physics);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0], F(0, -0.75f));
    EXPECT_EQ(got[1], F(1, 0.0f));
    // The forward axis replaces the pitch input and is not added to it: a sum would give 0.75.
    // Strafe, now used as throttle, is sent as 0 above so that it does not act twice.
    EXPECT_EQ(got[2], F(2, 0.5f));
}

// While a landing runs the player has no control: no message reaches any port and the zoom goes
// back to 1; once it ends, the controller lets it go and drives again.
TEST_F(PlayerControllerTest, NoMessagesWhileALandingRuns) {
    MakePlayer();
    PlayerClass().zoomFactor = 4.0f;
    MessagePort* physics = Bind(PORT_PHYSICS);
    MessagePort* weapon = Bind(PORT_WEAPON);
    SIM_CONTROLS in = Controls();
    in.zoom = true;
    in.throttle = 1.0f;
    // One update with the zoom on comes first, so there is a zoom for the landing to undo. The
    // button stays down throughout, which shows that the landing overrides it.
    Step(in);
    ASSERT_TRUE(GameCamera::Instance(0)->zoomed);
    // Empties both ports of the first update's messages; otherwise the counts of 0 in the loop
    // would fail.
    Drain(physics);
    Drain(weapon);

    auto* landing = new (true) TestLanding;
    // Lasts for the two updates in the loop and returns false on the third, which is the step
    // after it.
    landing->updates = 2;
    controller->SetLandingController(landing);
    landing->Release();
    for (int i = 0; i < 2; ++i) {
        Step(in);
        EXPECT_EQ(physics->GetCount(), 0) << i;
        EXPECT_EQ(weapon->GetCount(), 0) << i;
        EXPECT_FALSE(GameCamera::Instance(0)->zoomed);
        EXPECT_EQ(GameCamera::Instance(0)->zoom, 1.0f);
        EXPECT_EQ(ViewCockpit::curZoom, 1.0f);
        EXPECT_FALSE(CrossHairManager::Instance(0)->IsZoomed());
        EXPECT_EQ(controller->GetLandingController(), landing);
    }
    // The update on which the landing reports its end already drives again: the controller drops
    // it and sends the full set of eight messages in that same step.
    Step(in);
    EXPECT_EQ(controller->GetLandingController(), nullptr);
    EXPECT_EQ(physics->GetCount(), 8);
}

// A unit outside the world's box shrunk by 10 is pushed back by 50 × the distance per second; an
// axis on which the world has no inside (bounds never set) pushes nothing.
TEST_F(PlayerControllerTest, CheckBoundsPushesTheUnitBackInside) {
    struct Case {
        const char* what;
        KedoVector3 position;
        bool boundsSet;
        KedoVector3 velocity; // after one update of dt
    };
    const float dt = 0.1f;
    // The box of ±100 shrinks to ±90. At x = 95 the unit is 5 outside, so the push is 50 × 5 = 250
    // per second, or 25 after 0.1 s, directed inwards. Each axis is handled by itself, as the
    // second case shows, and exactly on the margin the distance is 0.
    const Case cases[] = {
        {"5 outside on +x", {95, 0, 0}, true, {-250 * dt, 0, 0}},
        {"5 outside on -z and 1 on +y", {0, 91, -95}, true, {0, -50 * dt, 250 * dt}},
        {"inside the margin", {89, -89, 0}, true, {0, 0, 0}},
        {"on the margin", {90, 0, -90}, true, {0, 0, 0}},
        {"no bounds", {95, 40, -3}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer(c.position);
        for (int i = 0; i < 3; ++i) {
            // With both bounds at 0 the shrunk box would run from 10 to -10, so the axis has no
            // inside. Without a check for that, a unit anywhere would be pushed.
            gameSimWorld->boundsMin[i] = c.boundsSet ? -100.0f : 0.0f;
            gameSimWorld->boundsMax[i] = c.boundsSet ? 100.0f : 0.0f;
        }
        Step(Controls(), dt);
        physicstest::ExpectVector(unit->GetTransform()->GetVelocity(), c.velocity, 1e-3f);
        TearDown();
        SetUp();
    }
}

// The low-shield warning sounds at most every 20 s while the shield stays below 1 %; above 10 % it
// is no longer active. The low-health warning sounds once; the recharge warning once per refill.
TEST_F(PlayerControllerTest, WarningsKeepTheirPace) {
    MakePlayer();
    StatusData* status = GiveStatus(unit, 100.0f, 100.0f);
    status->maxAmmo[StatusData::kSpecial] = 10.0f;
    // The special ammo starts full, so the recharge latch is already set when its own part of the
    // test begins further down.
    status->ammo[StatusData::kSpecial] = 10.0f;
    struct Moment {
        float time;
        float shield;
        float lastWarning;
        bool active;
    };
    // The maximum is 100, so shield values read as percent. At 21 s exactly 20 s have passed since
    // the warning at 1 s and it does not sound again; at 21.5 s it does. Between 1 % and 10 % the
    // active state is kept, and 10 % itself still counts. At 30 s the shield is empty but only 8.5
    // s have passed, so the warning stays inactive until 42 s.
    const Moment moments[] = {
        {0.0f, 50.0f, -100.0f, false}, {1.0f, 0.5f, 1.0f, true},     {10.0f, 0.5f, 1.0f, true},
        {21.0f, 0.5f, 1.0f, true},     {21.5f, 0.9f, 21.5f, true},   {25.0f, 5.0f, 21.5f, true},
        {26.0f, 10.0f, 21.5f, true},   {27.0f, 10.5f, 21.5f, false}, {30.0f, 0.0f, 21.5f, false},
        {42.0f, 0.0f, 42.0f, true},
    };
    for (const Moment& s : moments) {
        // The time and the shield must both be set before the update, since the controller judges
        // them together in that step.
        gameSimWorld->simTime = s.time;
        status->shield = s.shield;
        Step(Controls());
        EXPECT_EQ(controller->GetLastShieldWarning(), s.lastWarning) << s.time;
        EXPECT_EQ(controller->IsShieldWarningActive(), s.active) << s.time;
    }

    EXPECT_FALSE(controller->GetLowHealthLatch());
    status->hull = 19.0f;
    Step(Controls());
    EXPECT_TRUE(controller->GetLowHealthLatch());
    status->hull = 100.0f;
    Step(Controls());
    EXPECT_TRUE(controller->GetLowHealthLatch()); // never re-armed

    EXPECT_TRUE(controller->GetRechargeLatch());
    // Falling below the maximum clears the latch and filling up sets it again, which is what
    // limits the warning to one per refill.
    status->ammo[StatusData::kSpecial] = 9.0f;
    Step(Controls());
    EXPECT_FALSE(controller->GetRechargeLatch());
    status->ammo[StatusData::kSpecial] = 10.0f;
    Step(Controls());
    EXPECT_TRUE(controller->GetRechargeLatch());
}

// A unit class builds the player's controller by name; an object no player drives gets none.
TEST_F(PlayerControllerTest, TheFactoryBuildsAControllerForAPlayersUnit) {
    // The last argument is the player index. The second object keeps the default of Add, which has
    // to be below 0 for the factory to return null at the end of the test.
    GameObject* driven = Add("driven", {0, 0, 0}, {0, 0, 0}, {}, 2);
    GameObject* idle = Add("idle", {5, 0, 0});
    // Compares addresses: the loader must hand out the global wrapper itself, which shows that it
    // was registered without any call from the test.
    EXPECT_EQ(ControllerLoader::Find(PlayerControllerWrapper::kName), &gPlayerControllerWrapper);
    Controller* built = ControllerLoader::FindItem(PlayerControllerWrapper::kName, driven, nullptr);
    ASSERT_NE(built, nullptr);
    auto* player = KedoCast<PlayerController>(built);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetPlayerIndex(), 2);
    EXPECT_EQ(player->GetObject(), driven);
    // The factory's result carries one reference for the caller, which is given back here.
    built->Release();
    EXPECT_EQ(ControllerLoader::FindItem(PlayerControllerWrapper::kName, idle, nullptr), nullptr);
}

// A copy for another unit keeps the player but starts without a target or landing.
TEST_F(PlayerControllerTest, CloneKeepsThePlayerAndDropsTheTarget) {
    MakePlayer();
    GameObject* other = Add("other", {20, 0, 0});
    auto* landing = new (true) TestLanding;
    // The original gets a landing first, so that a null landing on the copy shows it was not
    // carried over.
    controller->SetLandingController(landing);
    landing->Release();
    auto* copy = static_cast<PlayerController*>(controller->CreateClone(other, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPlayerIndex(), 0);
    EXPECT_EQ(copy->GetObject(), other);
    EXPECT_EQ(copy->GetLandingController(), nullptr);
    EXPECT_EQ(copy->GetTarget(), nullptr);
    EXPECT_EQ(copy->GetOutputCount(), 0);
    copy->Release();
}

// A deployed rescuer tries to drop its cargo once the next drop's time has passed, and then waits
// 2 s; any other unit never does.
TEST_F(PlayerControllerTest, CargoDropsAreTwoSecondsApart) {
    struct Case {
        const char* what;
        unsigned int flags;
        int deployState;
        float expected[3]; // next drop after the updates at 5, 6 and 7.5 s
    };
    // The deployed rescuer starts from -100, so at 5 s a drop is due and the next is set to 5 + 2
    // = 7. At 6 s nothing changes, and at 7.5 s it becomes 9.5, counted from the actual drop and
    // not from the planned 7. The other rows miss either the flag or deploy state 2 and keep -100.
    const Case cases[] = {
        {"deployed rescuer", OBJECT_FLAG_RESCUER, 2, {7.0f, 7.0f, 9.5f}},
        {"rescuer not deployed", OBJECT_FLAG_RESCUER, 1, {-100.0f, -100.0f, -100.0f}},
        {"deployed, not a rescuer", 0, 2, {-100.0f, -100.0f, -100.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer();
        unit->SetObjectFlags(c.flags);
        auto* body = new (true) DeployingPhysics(unit, PlayerClass());
        body->deployState = c.deployState;
        unit->AttachTransform(body);
        body->Release();
        const float times[3] = {5.0f, 6.0f, 7.5f};
        for (int i = 0; i < 3; ++i) {
            gameSimWorld->simTime = times[i];
            Step(Controls());
            EXPECT_EQ(controller->GetNextCargoDrop(), c.expected[i]) << times[i];
        }
        TearDown();
        SetUp();
    }
}

namespace {

// A team controller that keeps the orders it is given.
class RecordingSquadController : public TeamController {
public:
    explicit RecordingSquadController(Team* team) : TeamController(team) {}
    // Both vectors grow together, so index i means the same order in each. The position is read
    // out of the path as the order arrives; an order without a path of exactly one point is stored
    // as the origin.
    void SetCommand(const CmdInfo& cmd) override {
        orders.push_back(cmd);
        holdPoints.push_back(cmd.path && cmd.path->GetPointCount() == 1 ? cmd.path->GetPoint(0).position
                                                                        : KedoVector3(0, 0, 0));
    }
    std::vector<CmdInfo> orders;
    std::vector<KedoVector3> holdPoints;
};

// The player's unit in a squad of `mates` + 1, squad replies "ack_*" in a fake sound bank.
class SquadOrderTest : public PlayerControllerTest {
protected:
    // The order matters: the base fixture provides the world, and the sound engine must run before
    // the reply sounds can be fetched from it. The names are listed in slot order.
    void SetUp() override {
        PlayerControllerTest::SetUp();
        gameSimWorld->CreateTeamControllerManager("StandardTeamCtrlMgr");
        soundtest::freeVoices = 16;
        soundtest::StartTestEngine({{"ack_attack", 1.0f},
                                    {"ack_break", 1.0f},
                                    {"ack_hold", 1.0f},
                                    {"ack_regroup", 1.0f},
                                    {"ack_invalid", 1.0f}});
        SquadCommandSounds::Create();
        const char* names[SquadCommandSounds::kSlots] = {"ack_attack", "ack_break", "ack_hold", "ack_regroup",
                                                         "ack_invalid"};
        for (int i = 0; i < SquadCommandSounds::kSlots; ++i) {
            Sound* sound = SoundEngine::GetSound(names[i], false, true);
            SquadCommandSounds::Get()->Set(i, sound);
            // The local reference is returned once the slot has been set; the lookup result is
            // checked first because it may be null.
            if (sound) sound->Release();
        }
        // The display is shared between tests, so it is switched off here and again on teardown;
        // tests read that state as order -1.
        BarHandler::Instance(0)->DisableSquadInterface();
    }
    // Undoes SetUp in reverse. The squad leaves the manager before it is killed, and the reply
    // sounds go before the engine they came from. Clearing the pointer matters because the looping
    // tests run SetUp once more after their last case, and the final teardown then has no squad to
    // remove.
    void TearDown() override {
        if (squad) {
            gameSimWorld->GetTeamControllerManager()->RemoveTeam(squad);
            squad->Kill();
            squad->Release();
            squad = nullptr;
        }
        SquadCommandSounds::Destroy();
        soundtest::StopTestEngine();
        BarHandler::Instance(0)->DisableSquadInterface();
        // Enable and the mode are static and outlive the fixture, so what the zone match test sets
        // is put back here.
        MultiplayerManager::Enable(false);
        MultiplayerManager::gameParam.mode = 0;
        PlayerControllerTest::TearDown();
    }
    // The squad holds the player's unit and the given number of mates, so 0 means a squad of one.
    // The recorder stays reachable through the raw pointer as the squad's user data. The mates
    // stand 10 behind the origin and 5 apart, away from the aim ahead.
    void MakeSquad(int mates) {
        MakePlayer();
        auto* ai = new (true) Rv_AiData(unit);
        unit->AttachUserData(ai);
        unit->aiData = ai;
        ai->Release();
        squad = new (true) Team(nullptr);
        recorder = new (true) RecordingSquadController(squad);
        squad->AttachUserData(recorder);
        recorder->Release();
        gameSimWorld->GetTeamControllerManager()->AddTeam(squad);
        squad->AddMember(unit);
        for (int i = 0; i < mates; ++i) squad->AddMember(Add("mate", {float(i) * 5.0f, 0, -10}));
    }
    // One update with the buttons pressed at the time.
    void Press(float time, bool regroup, bool breakOut, bool attack, bool hold) {
        // The wait between orders is measured in simulation time, so the clock is set before the
        // update.
        gameSimWorld->simTime = time;
        SIM_CONTROLS in{};
        in.squad_regroup = regroup;
        in.squad_break = breakOut;
        in.squad_attack = attack;
        in.squad_hold = hold;
        Step(in);
    }
    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const CmdInfo& c : recorder->orders) out.push_back(c.command);
        return out;
    }
    // Whether a squad reply was started and still plays.
    static bool Replying() { return SquadCommandSounds::Get()->GetPlaying() != nullptr; }

    Team* squad = nullptr;
    RecordingSquadController* recorder = nullptr;
};

} // namespace

// When buttons go down together a single order results: regroup wins over all the others and
// attack over hold. A press 0.5 s after the last order is dropped, while one 1.1 s later goes
// through.
TEST_F(SquadOrderTest, EachPressGivesTheSquadOneOrderAtMostOnceASecond) {
    struct Push {
        float time;
        bool regroup, breakOut, attack, hold;
    };
    struct Case {
        const char* what;
        std::vector<Push> presses;
        std::vector<int> orders;
    };
    const Case cases[] = {
        {"regroup twice 0.5 s apart",
         {{5.0f, true, false, false, false}, {5.5f, true, false, false, false}},
         {CmdInfo::kFollow}},
        {"regroup twice 1.1 s apart",
         {{5.0f, true, false, false, false}, {6.1f, true, false, false, false}},
         {CmdInfo::kFollow, CmdInfo::kFollow}},
        {"attack and hold together", {{5.0f, false, false, true, true}}, {CmdInfo::kAttackTarget}},
        {"every button: regroup wins", {{5.0f, true, true, true, true}}, {CmdInfo::kFollow}},
        {"break", {{5.0f, false, true, false, false}}, {CmdInfo::kAttackTarget}},
        {"hold", {{5.0f, false, false, false, true}}, {CmdInfo::kDefend}},
        {"nothing pressed", {{5.0f, false, false, false, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeSquad(2);
        GameObject* enemy = AddEnemy("enemy", {0, 0, 50});
        // Moves the unit off the origin so that the hold point can be told from the recorder's
        // zero entry for orders without a path.
        unit->SetPosition({3, 0, 4});
        for (const Push& p : c.presses) Press(p.time, p.regroup, p.breakOut, p.attack, p.hold);
        EXPECT_EQ(Codes(), c.orders);
        for (size_t i = 0; i < recorder->orders.size(); ++i) {
            const CmdInfo& o = recorder->orders[i];
            // Break and attack share one command and differ only in the target: attack names the
            // enemy's sequence number, break sends 0. Looking at the first press is enough, since
            // the cases with two presses repeat the same button.
            const bool attack = o.command == CmdInfo::kAttackTarget && c.presses[0].attack &&
                                !c.presses[0].breakOut && !c.presses[0].regroup;
            EXPECT_EQ(o.target, attack ? int(enemy->GetSeqNo()) : 0);
            if (o.command == CmdInfo::kDefend) {
                physicstest::ExpectVector(recorder->holdPoints[i], {3, 0, 4});
            } else {
                EXPECT_EQ(o.path, nullptr);
            }
        }
        TearDown();
        SetUp();
    }
}

// A unit alone in its squad still has its order sent, but nothing is displayed or spoken.
// Switching the replies off silences only the sound; the display follows the order as before.
TEST_F(SquadOrderTest, TheHudAndTheReplyFollowTheOrderOnlyForASquadWithMates) {
    struct Case {
        const char* what;
        int mates;
        bool soundsOn;
        bool regroup, breakOut, hold;
        int hudOrder; // -1: the display stays off
        bool reply;
    };
    const Case cases[] = {
        {"regroup", 2, true, true, false, false, PlayerController::kSquadOrderRegroup, true},
        {"break", 2, true, false, true, false, PlayerController::kSquadOrderBreak, true},
        {"hold", 2, true, false, false, true, PlayerController::kSquadOrderHold, true},
        {"alone", 0, true, true, false, false, -1, false},
        {"replies switched off by a script", 2, false, true, false, false,
         PlayerController::kSquadOrderRegroup, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeSquad(c.mates);
        SquadCommandSounds::Get()->Enable(c.soundsOn);
        Press(5.0f, c.regroup, c.breakOut, false, c.hold);
        EXPECT_EQ(recorder->orders.size(), 1u); // the order goes out in every case
        // The expected value is cast to char as well, so that -1 compares equal even where char is
        // unsigned and reads back as 255.
        EXPECT_EQ(BarHandler::Instance(0)->GetSquadOrder(), char(c.hudOrder));
        EXPECT_EQ(Replying(), c.reply);
        TearDown();
        SetUp();
    }
}

// The failed attack at 5 s sends no order but still records its time. Hold at 5.5 s therefore
// falls into the wait and is dropped, and only the one at 6.1 s reaches the squad.
TEST_F(SquadOrderTest, AttackWithNothingUnderTheCrossHairSendsNothingButStartsTheWait) {
    MakeSquad(2);
    Press(5.0f, false, false, true, false);
    EXPECT_TRUE(recorder->orders.empty());
    EXPECT_FLOAT_EQ(controller->GetLastSquadOrder(), 5.0f);
    EXPECT_TRUE(Replying()); // the invalid-order reply
    EXPECT_EQ(BarHandler::Instance(0)->GetSquadOrder(), char(-1));
    Press(5.5f, false, false, false, true);
    EXPECT_TRUE(recorder->orders.empty());
    Press(6.1f, false, false, false, true);
    EXPECT_EQ(Codes(), std::vector<int>{CmdInfo::kDefend});
}

TEST_F(SquadOrderTest, InAZoneMatchTheButtonsGoToTheZoneRules) {
    MakeSquad(2);
    unit->SetTeam(1);
    MultiplayerManager::Enable(true);
    MultiplayerManager::gameParam.mode = int8_t(PlayerController::kZoneMode);
    // The counter is static and may already have moved, so the test checks the difference.
    const int before = ZoneManager::squadCommandCalls;
    Press(5.0f, true, false, false, false);
    Press(5.5f, true, false, false, false);
    // By 6.1 s the wait is over and a press would get through, but no button is down. Only the
    // press at 5 s is counted, so the one-second wait holds for the zone rules too.
    Press(6.1f, false, false, false, false);
    EXPECT_EQ(ZoneManager::squadCommandCalls, before + 1);
    EXPECT_TRUE(recorder->orders.empty());
}

// The player aims from the first turret the unit's class declared a head ("headObj"); a plain
// turret leaves the aim on the eye point.
TEST_F(PlayerControllerTest, TheAimFollowsTheHeadTurret) {
    MakePlayer({3, 0, 4});
    auto mount = [&](const char* name, bool head, float yaw) {
        auto* node = new (true) KedoObject(name);
        node->Attach(unit);
        node->Release();
        node->SetPosition({0.0f, 2.0f, 1.0f});
        // A turn about the y axis written as a quaternion, hence the half angle. A yaw of 1 takes
        // the front to (sin 1, 0, cos 1), about (0.84, 0, 0.54).
        node->SetRotation(KedoQuaternion(0.0f, std::sin(0.5f * yaw), 0.0f, std::cos(0.5f * yaw)));
        TurretDesc desc;
        desc.head = head ? 1 : 0;
        desc.notHead = head ? 0 : 1;
        auto* turret = new (true) TurretPhysics(node, desc, PlayerClass());
        node->AttachTransform(turret);
        turret->Release();
        // The current output count is the next free slot, so turrets are connected in the order
        // they are mounted.
        controller->SetOutputPort(&turret->GetInputPort(), unsigned(controller->GetOutputCount()));
        return node;
    };
    auto expectFrame = [](const KedoMatrix& m, const KedoMatrix& expected) {
        // Pointers to members let one loop compare all four rows of the matrix.
        const KedoVector4 KedoMatrix::*rows[] = {&KedoMatrix::right, &KedoMatrix::up, &KedoMatrix::front,
                                                 &KedoMatrix::position};
        for (auto row : rows) {
            EXPECT_NEAR((m.*row).x, (expected.*row).x, 1e-5f);
            EXPECT_NEAR((m.*row).y, (expected.*row).y, 1e-5f);
            EXPECT_NEAR((m.*row).z, (expected.*row).z, 1e-5f);
        }
    };
    const KedoMatrix eye = unit->GetWorldMatrix();
    // The gun is mounted first and with a yaw of its own, so an aim that simply took the first
    // turret would be turned away from the eye frame and fail here.
    mount("gun", false, 0.5f);
    expectFrame(controller->AimMatrix(), eye);
    KedoObject* head = mount("head", true, 1.0f);
    const KedoMatrix frame = head->GetWorldMatrix();
    EXPECT_NEAR(frame.position.y, 2.0f, 1e-6f);
    EXPECT_NEAR(frame.front.x, std::sin(1.0f), 1e-5f);
    expectFrame(controller->AimMatrix(), frame);
}

// Region lists count the units a player or the AI drives: a unit whose controller is the player's
// is counted, one with a controller that drives nothing is not, and leaving out players leaves it
// out.
TEST_F(PlayerControllerTest, RegionListsCountAPlayersUnitButNotAnUndrivenOne) {
    RegionFeature::Register();
    MakePlayer({0, 0, 0});
    // The unit must carry the controller as user data, since that is how the list can tell it from
    // the idle one.
    unit->AttachUserData(controller);
    GameObject* idle = Add("idle", {2, 0, 0});
    auto* plain = new (true) Controller(idle);
    idle->AttachUserData(plain);
    // There is room for more than the two units in range, so a count of 1 cannot come from a full
    // array.
    RegionList::Unit found[4];
    ASSERT_EQ(RegionList::sUnits.near({0, 0, 0}, 10.0f, false, false, found, 4), 1);
    EXPECT_EQ(found[0].handle, int(unit->GetSeqNo()));
    // The third argument leaves out players; the idle unit, 2 away and well within the radius of
    // 10, must still not be counted.
    EXPECT_EQ(RegionList::sUnits.near({0, 0, 0}, 10.0f, true, false, found, 4), 0);
    plain->Release();
}
