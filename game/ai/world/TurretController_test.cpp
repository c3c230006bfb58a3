#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/TurretController.h"

#include <cmath>

namespace {

using aiunittest::AiUnitTest;
using aiunittest::Drain;
using aiunittest::Message;

class TurretTest : public AiUnitTest {
protected:
    // A turret node 2 m above the unit's centre, facing the unit's forward (+z), with its
    // controller; yaw and pitch limits of plus or minus 1 radian unless given.
    TurretController* Turret(GameObject* unit, float range, float yaw = 1.0f, float pitch = 1.0f) {
        GameObject* node = Make("turret", {0, 2, 0});
        node->Attach(unit);
        TurretControllerDesc desc;
        desc.values[TurretControllerDesc::kMinYaw] = -yaw;
        desc.values[TurretControllerDesc::kMaxYaw] = yaw;
        desc.values[TurretControllerDesc::kMinPitch] = -pitch;
        desc.values[TurretControllerDesc::kMaxPitch] = pitch;
        desc.values[TurretControllerDesc::kRange] = range;
        auto* turret = new (true) TurretController(node, -1, desc);
        node->AttachUserData(turret);
        turrets.push_back(turret);
        return turret;
    }
    // A gun on the turret pointing along the turret's forward axis, bound to the controller.
    WeaponPhysics* Gun(TurretController* turret) {
        GameObject* w = Make("weapon", {0, 0, 0});
        w->SetClass(&weaponClass);
        w->Attach(static_cast<GameObject*>(turret->GetObject()));
        auto* physics = new (true) WeaponPhysics(w, KedoRigidBodyDesc{1.0f}, weaponClass);
        w->AttachTransform(physics);
        physics->Release();
        turret->SetOutputPort(&physics->GetInputPort(), 1);
        return physics;
    }
    void TearDown() override {
        for (TurretController* t : turrets) {
            if (t->IsLive()) t->Kill();
            t->Release();
        }
        AiUnitTest::TearDown();
    }
    static MessagePort::Value V(const KedoObject* o) { return reinterpret_cast<MessagePort::Value>(o); }
    std::vector<TurretController*> turrets;
};

TEST_F(TurretTest, AnAiUnitsTurretSearchesNoFartherThanTheUnitConsidersEnemies) {
    GameObject* u = Unit(1, {0, 0, 0});
    Ctrl(u)->attackRange = 250.0f * 250.0f;
    TurretController* turret = Turret(u, 400.0f);
    GameObject* far = Unit(2, {0, 2, 300});
    turret->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(turret->desc.values[TurretControllerDesc::kRange], 250.0f);
    EXPECT_EQ(turret->GetInterest(), nullptr);
    // From then on, even when the unit looks farther again.
    Ctrl(u)->attackRange = 1000.0f * 1000.0f;
    turret->Update(1.0f / 60.0f);
    EXPECT_EQ(turret->GetInterest(), nullptr);
    far->SetPosition(KedoVector3(0.0f, 2.0f, 200.0f));
    turret->Update(1.0f / 60.0f);
    EXPECT_EQ(turret->GetInterest(), far);
}

TEST_F(TurretTest, TheEnemyNearestTheForwardAxisWinsInsideStrictLimitsAndInPlainView) {
    const float edge = std::atan2(1.0f, 1.0f); // exactly 45 degrees to the right
    struct Case {
        const char* what;
        float yawLimit;
        std::vector<KedoVector3> enemies; // the turret stands at (0, 2, 0)
        int friendAt;                     // index of an enemy turned friend, or -1
        bool wall;                        // a large neutral object at (0, 2, 50)
        int chosen;                       // index, -1 for none
    } cases[] = {
        {"farther but nearer the axis", 1.0f, {{40, 2, 40}, {5, 2, 150}}, -1, false, 1},
        {"on the yaw limit", edge, {{100, 2, 100}}, -1, false, -1},
        {"just inside it", edge + 0.01f, {{100, 2, 100}}, -1, false, 0},
        {"behind", 4.0f, {{0, 2, -100}}, -1, false, 0},
        {"behind, short of all the way round", 3.1f, {{0, 2, -100}}, -1, false, -1},
        {"a friend is no enemy", 1.0f, {{0, 2, 100}, {30, 2, 100}}, 0, false, 1},
        {"hidden behind a wall", 1.0f, {{0, 2, 100}}, -1, true, -1},
        {"the best hidden, the next in view", 1.0f, {{0, 2, 100}, {40, 2, 100}}, -1, true, 1},
        {"out of range", 1.0f, {{0, 2, 260}}, -1, false, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GameObject* u = Unit(1, {0, 0, 0});
        TurretController* turret = Turret(u, 250.0f, k.yawLimit);
        std::vector<GameObject*> enemies;
        for (const KedoVector3& p : k.enemies) enemies.push_back(Unit(2, p));
        if (k.friendAt >= 0) enemies[size_t(k.friendAt)]->SetTeam(1);
        GameObject* wall = k.wall ? Unit(0, {0, 2, 50}, 10.0f) : nullptr;
        EXPECT_EQ(turret->FindInterest(), k.chosen < 0 ? nullptr : enemies[size_t(k.chosen)]);
        for (GameObject* e : enemies) e->SetTeam(0), e->SetPosition(KedoVector3(0.0f, -5000.0f, 0.0f));
        if (wall) wall->SetPosition(KedoVector3(0.0f, -6000.0f, 0.0f));
        u->SetPosition(KedoVector3(0.0f, 5000.0f, 0.0f));
    }
}

// Of enemies equally near the forward axis, the one the range query lists first; behind another
// enemy a farther one on the same line is never in plain view.
TEST_F(TurretTest, OfEqualEnemiesTheFirstListedWins) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        // All in one column of grid cells, so that only the order of filing decides the listing.
        GameObject* u = Unit(1, {30, 0, 0});
        TurretController* turret = Turret(u, 250.0f);
        GameObject* a = Unit(2, {swap ? 20.0f : 40.0f, 2, 100});
        GameObject* b = Unit(2, {swap ? 40.0f : 20.0f, 2, 100});
        GameObject* behind = Unit(2, {30, 2, 200});
        GameObject* front = Unit(2, {30, 2, 120});
        KedoObject* found[8] = {};
        const int n = PhysicsManager::Get()->GetObjectsInRange(u, {30, 2, 0}, 250.0f, found, 8);
        // The two straight ahead score alike and beat the pair; the nearer hides the farther.
        EXPECT_EQ(turret->FindInterest(), front);
        front->SetPosition(KedoVector3(0.0f, -5000.0f, 0.0f));
        behind->SetPosition(KedoVector3(0.0f, -5000.0f, 0.0f));
        KedoObject* first = nullptr;
        for (int i = 0; i < n && !first; ++i)
            if (found[i] == a || found[i] == b) first = found[i];
        EXPECT_EQ(turret->FindInterest(), first);
        for (GameObject* e : {a, b}) e->SetTeam(0), e->SetPosition(KedoVector3(0.0f, -5000.0f, 0.0f));
        u->SetPosition(KedoVector3(0.0f, 5000.0f, 0.0f));
    }
}

// The turret judges enemies in its own frame, which turns with every node it is mounted on: of
// enemies straight ahead, an eighth of a turn and a quarter turn to the right, the one along the
// sum of the unit's and the turret's turns wins.
TEST_F(TurretTest, EnemiesAreJudgedAlongTheTurretsForwardThroughEveryTurnedMount) {
    const auto yawed = [](float a, const KedoVector3& at) {
        return KedoMatrix(KedoVector4(std::cos(a), 0.0f, -std::sin(a), 0.0f),
                          KedoVector4(0.0f, 1.0f, 0.0f, 0.0f),
                          KedoVector4(std::sin(a), 0.0f, std::cos(a), 0.0f), KedoVector4(at, 1.0f));
    };
    const float eighth = std::atan2(1.0f, 1.0f);
    struct Case {
        const char* what;
        float unitTurn, turretTurn;
        int chosen; // eighths of a turn to the right, -1 for none
    } cases[] = {
        {"neither turned", 0.0f, 0.0f, 0},           {"only the unit turned", eighth, 0.0f, 1},
        {"only the turret turned", 0.0f, eighth, 1}, {"both turned", eighth, eighth, 2},
        {"both turned away", -eighth, -eighth, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GameObject* u = Unit(1, {0, 0, 0});
        u->SetObjectMatrix(yawed(k.unitTurn, {0, 0, 0}));
        TurretController* turret = Turret(u, 250.0f);
        static_cast<GameObject*>(turret->GetObject())->SetObjectMatrix(yawed(k.turretTurn, {0, 2, 0}));
        GameObject* enemies[3] = {Unit(2, {0, 2, 100}), Unit(2, {70.7f, 2, 70.7f}), Unit(2, {100, 2, 0})};
        EXPECT_EQ(turret->FindInterest(), k.chosen < 0 ? nullptr : enemies[k.chosen]);
        for (GameObject* e : enemies) e->SetTeam(0), e->SetPosition(KedoVector3(0.0f, -5000.0f, 0.0f));
        u->SetPosition(KedoVector3(0.0f, 5000.0f, 0.0f));
    }
}

TEST_F(TurretTest, WeaponsAreToldWhetherTheirAimHitsAndMountsAlwaysTrack) {
    GameObject* u = Unit(1, {0, 0, 0});
    TurretController* turret = Turret(u, 250.0f);
    WeaponPhysics* gun = Gun(turret);
    MessagePort mount(nullptr, nullptr, PORT_TURRET, 28);
    turret->SetOutputPort(&mount, 2);
    // Nothing to shoot at: no fire, no object, and the mount still tracks.
    turret->Update(1.0f / 60.0f);
    EXPECT_EQ(Drain(gun->GetInputPort()), (std::vector<Message>{{5, 0}, {6, 0}, {13, 0}}));
    EXPECT_EQ(Drain(mount), (std::vector<Message>{{8, 1}, {13, 0}}));
    struct Case {
        KedoVector3 enemy;
        float range; // of the gun
        bool fire;
    } cases[] = {
        {{0, 2, 100}, 1000.0f, true},    // straight down the barrel
        {{0.5f, 2, 100}, 1000.0f, true}, // within the target's radius of 1
        {{30, 2, 100}, 1000.0f, false},  // the barrel points past it
        {{0, 2, 100}, 50.0f, false},     // beyond the gun's reach
    };
    for (const Case& k : cases) {
        GameObject* enemy = Unit(2, k.enemy);
        weaponClass.range = k.range;
        turret->Update(1.0f / 60.0f);
        ASSERT_EQ(turret->GetInterest(), enemy);
        const MessagePort::Value f = k.fire ? 1 : 0;
        EXPECT_EQ(Drain(gun->GetInputPort()), (std::vector<Message>{{5, f}, {6, f}, {13, V(enemy)}}))
            << k.enemy.x << " " << k.range;
        EXPECT_EQ(Drain(mount), (std::vector<Message>{{8, 1}, {13, V(enemy)}}));
        enemy->SetTeam(0);
    }
    weaponClass.range = 1000.0f;
    turret->Kill(); // before the mount's port goes
}

TEST_F(TurretTest, ATargetHandedInIsUsedOutsideTheLimitsUntilItIsGoneHiddenOrExploded) {
    GameObject* u = Unit(1, {0, 0, 0});
    TurretController* turret = Turret(u, 250.0f);
    GameObject* ahead = Unit(2, {0, 2, 100});
    struct Case {
        const char* what;
        int drop; // 0 keeps it, 1 kills it, 2 hides it, 3 explodes it
    } cases[] = {{"kept", 0}, {"killed", 1}, {"invisible", 2}, {"exploded", 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Behind the turret and beyond its range: the unit's choice still wins.
        GameObject* behind = Unit(2, {0, 2, -1000});
        turret->GetPort().PushObj(13, behind);
        turret->Update(1.0f / 60.0f);
        EXPECT_EQ(turret->GetTarget(), behind);
        EXPECT_EQ(turret->GetInterest(), behind);
        if (k.drop == 1) behind->Kill();
        if (k.drop == 2) behind->SetObjectFlags(behind->GetObjectFlags() | OBJECT_FLAG_INVISIBLE);
        if (k.drop == 3) StatusData::Get(behind)->Explode();
        turret->Update(1.0f / 60.0f);
        EXPECT_EQ(turret->GetTarget(), k.drop == 0 ? behind : nullptr);
        EXPECT_EQ(turret->GetInterest(), k.drop == 0 ? behind : ahead);
        // An empty object message hands the choice back to the turret.
        turret->GetPort().PushObj(13, nullptr);
        turret->Update(1.0f / 60.0f);
        EXPECT_EQ(turret->GetInterest(), ahead);
        behind->SetTeam(0);
    }
}

} // namespace
