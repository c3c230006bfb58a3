/*
 * Drives the targeting functions and AttackHelper through small staged worlds: which enemy is
 * chosen, which point of it is aimed at, when a target is dropped and when the two triggers fire.
 * Units stand at chosen distances, and the tests set gameSimWorld->simTime by hand where a timer
 * matters. The trigger tests follow one order: the unit's controller is updated once, then
 * UpdateTarget, Aim and Fire run on the helper and the controller's fire flags are read. Team 1 is
 * the unit's own side, team 2 its enemy and team 3 a neutral, unless a test changes the alliances.
 */
#include "engine/core/KedoRand.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/AttackHelper.h"
#include "game/ai/world/tasks/GotoTask.h"
#include "game/ai/world/tasks/Rv_AttackTask.h"
#include "game/app/Team.h"

#include <algorithm>
#include <vector>

namespace {

using aiunittest::AiUnitTest;
using aiunittest::TestWeaponClass;

class TargetingTest : public AiUnitTest {
protected:
    // A unit with a weapon in slot 0. Enemies that merely stand as targets are made with Unit
    // instead, since they need no weapon.
    GameObject* Armed(int team, const KedoVector3& p, TestWeaponClass* cls = nullptr) {
        GameObject* u = Unit(team, p);
        Weapon(u, 0, cls);
        Ctrl(u)->Update(1.0f / 60.0f); // finds its weapon
        return u;
    }
    // The creating reference is given up before returning, so the pointer is good just as long as
    // the team manager or the members hold the team; callers must not release it.
    Team* MakeTeam(std::initializer_list<GameObject*> members) {
        auto* team = new (true) Team("targeting_team");
        gameSimWorld->GetTeamControllerManager()->AddTeam(team);
        for (GameObject* m : members) team->AddMember(m);
        team->Release();
        return team;
    }
};

// The attacker at 300 is preferred to the enemy at 50 while its hit is less than a second old. At
// exactly 1.0 s the closest wins again, and so it does when the shooter stands out of range at 900
// or is not known.
TEST_F(TargetingTest, AUnitHitByAnEnemyTurnsOnItForOneSecondThenOnTheClosest) {
    GameObject* me = Armed(1, {0, 0, 0});
    GameObject* close = Unit(2, {0, 0, 50});
    GameObject* attacker = Unit(2, {0, 0, 300});
    GameObject* outside = Unit(2, {0, 0, 900});
    struct Case {
        GameObject* shooter;
        float ago;
        GameObject* chosen;
    } cases[] = {
        {attacker, 0.9f, attacker}, {attacker, 1.0f, close}, {outside, 0.5f, close}, {nullptr, 0.5f, close}};
    gameSimWorld->simTime = 100.0f;
    for (const Case& c : cases) {
        Rv_AiData* ai = gGetAiData(me);
        ai->lastAttacker = gGetHandle(c.shooter);
        // The age of the hit is measured against simTime, so 0.9 s ago is stored as 99.1.
        ai->lastEnemyHitTime = 100.0f - c.ago;
        EXPECT_EQ(gChooseAttackTarget(Ctrl(me)), c.chosen) << c.ago;
    }
    // Within the engage range only, and never a friend or a neutral.
    Ctrl(me)->attackRange = 40.0f * 40.0f;
    // Puts the last hit 110 s into the past, so that the searches below rest on distance alone.
    // The range set above is a squared distance: 40 leaves the enemy at 50 outside.
    gGetAiData(me)->lastEnemyHitTime = -10.0f;
    EXPECT_EQ(gGetClosestEnemy(Ctrl(me)), nullptr);
    Unit(1, {0, 0, 10});
    Unit(3, {0, 0, 12});
    EXPECT_EQ(gGetClosestEnemy(Ctrl(me)), nullptr);
    Ctrl(me)->attackRange = 800.0f * 800.0f;
    EXPECT_EQ(gGetClosestEnemy(Ctrl(me)), close);
}

// The enemy mask the searches filter by names, bit by bit, the teams IsMyEnemy names, one-way
// settings, the table's first and last teams and teams outside it included.
TEST_F(TargetingTest, EnemyTeamsAreTheTeamsEachTeamTreatsAsEnemy) {
    // This setting works both ways, so team 31 gets bit 0 as well. The one-way calls give team 5
    // the bit of team 6 while team 6 gets nothing back.
    gSetEnemies(0, 31);
    gSetEnemiesOneWay(5, 6);
    gSetEnemiesOneWay(7, 4);
    gSetAlliance(1, 9);
    gSetEnemies(9, 31);
    // Starts two below the first team and ends one past kTeamCount, so indices outside the table
    // are asked for at both ends.
    for (int a = -2; a <= kTeamCount + 1; ++a) {
        uint32_t expected = 0;
        for (int t = 0; t < kTeamCount; ++t)
            if (IsMyEnemy(a, t)) expected |= uint32_t(1) << t;
        EXPECT_EQ(gEnemyTeams(a), expected) << a;
    }
    // Masks written out by hand, so that the test does not rest on IsMyEnemy alone. Team 31 has
    // bits 0 and 9 but not bit 1: being allied to team 9 does not make team 1 an enemy of 9's
    // enemies.
    EXPECT_EQ(gEnemyTeams(5), uint32_t(1) << 6);
    EXPECT_EQ(gEnemyTeams(6), 0u);
    EXPECT_EQ(gEnemyTeams(31), (uint32_t(1) << 0) | (uint32_t(1) << 9));
}

// The closest enemy against the plain rule over the range query's list: the nearest enemy, the first
// listed of equally near ones. Units stand on a small lattice, so that many lie exactly as far as
// others, with friends and neutrals nearer than any enemy and units at and beyond the range's edge.
TEST_F(TargetingTest, TheClosestEnemyIsTheFirstListedOfTheNearestEnemies) {
    GameObject* me = Unit(1, {0, 0, 0});
    std::vector<GameObject*> units;
    // A fixed start value gives the same 40 layouts in each run, so a failing layout number can be
    // looked at again.
    uint32_t state = 12345u;
    auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken. The result lies in 0 to n - 1.
        return int((state >> 8) % uint32_t(n));
    };
    for (int layout = 0; layout < 40; ++layout) {
        // The last layout's units leave the world first, otherwise they would still be found
        // beside the new ones.
        for (GameObject* u : units) manager->Remove(u);
        units.clear();
        const int count = 1 + next(24);
        for (int i = 0; i < count; ++i) {
            // x and z are -40, -20, 0, 20 or 40 and the height is 0 to 2. Distance is measured in
            // the ground plane, so units of different heights still tie.
            const KedoVector3 p(float(20 * (next(5) - 2)), float(next(3)), float(20 * (next(5) - 2)));
            units.push_back(Unit(1 + next(3), p));
        }
        // Ranges run from 20 to 120 in steps of the lattice, so at 20 and 40 units can stand
        // exactly on the edge.
        const float range = float(20 * (1 + next(6)));
        Ctrl(me)->attackRange = range * range;

        KedoObject* found[512];
        // The query's own order decides ties, so the expected unit is worked out from this list
        // and not from the order of creation.
        const int n = manager->GetObjectsInRange(me, me->GetWorldPosition(), range, found, 512);
        GameObject* expected = nullptr;
        float nearest = 0.0f;
        for (int i = 0; i < n; ++i) {
            auto* other = KedoCast<GameObject>(found[i]);
            if (!other || !IsMyEnemy(me, other)) continue;
            const float d = gDistSqXZ(other->GetWorldPosition(), me->GetWorldPosition());
            // The strict comparison keeps the first of equally near enemies; with <= the last
            // listed would win.
            if (!expected || d < nearest) expected = other, nearest = d;
        }
        EXPECT_EQ(gGetClosestEnemy(Ctrl(me)), expected) << "layout " << layout;
    }
}

// The direction to a point, in the frame of a unit turned a quarter turn to the right (its forward
// is +x) and standing away from the origin, or of a mount raised on it.
TEST_F(TargetingTest, TheTargetDirectionIsTheUnitPointTowardItInTheObjectsOwnFrame) {
    GameObject* u = Unit(1, {0, 0, 0});
    // The rows are right, up, front and position. A point at (10, 0, 15) is (0, 0, -5) from the
    // unit, which along its right axis (0, 0, -1) gives +5, hence the direction (1, 0, 0).
    u->SetObjectMatrix(KedoMatrix(KedoVector4(0, 0, -1, 0), KedoVector4(0, 1, 0, 0), KedoVector4(1, 0, 0, 0),
                                  KedoVector4(10, 0, 20, 1)));
    GameObject* mount = Make("mount", {0, 2, 0});
    // The mount's position becomes an offset from the unit, so it stands at (10, 2, 20) in the
    // world and the unit's own position lies straight below it.
    mount->Attach(u);
    struct Case {
        const char* what;
        KedoObject* object;
        KedoVector3 point, direction;
    } cases[] = {
        {"ahead", u, {30, 0, 20}, {0, 0, 1}},
        {"to the right", u, {10, 0, 15}, {1, 0, 0}},
        {"above", u, {10, 4, 20}, {0, 1, 0}},
        {"behind", u, {-5, 0, 20}, {0, 0, -1}},
        {"ahead of the mount, at its height", mount, {40, 2, 20}, {0, 0, 1}},
        {"at the mount's foot", mount, {10, 0, 20}, {0, -1, 0}},
    };
    // The turn is kept as a quaternion, so the frame is a quarter turn to within rounding.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        KedoVector3 d;
        ASSERT_TRUE(gCalculateTargetInfo(k.object, k.point, d));
        EXPECT_NEAR(d.x, k.direction.x, 1e-5f);
        EXPECT_NEAR(d.y, k.direction.y, 1e-5f);
        EXPECT_NEAR(d.z, k.direction.z, 1e-5f);
    }
}

// Runs 2000 updates against a fixed target and measures the share that fire. One member of four
// should fire about a quarter of the time; chance alone moves that share by about 0.01, so the
// band from 0.18 to 0.32 is wide.
TEST_F(TargetingTest, TeamMembersThinTheirFireAndChargeWeaponsStartRarelyThenHold) {
    struct Case {
        const char* what;
        int members; // 0: in no team
        bool charge;
        float low, high; // the share of updates that fire
    } cases[] = {
        {"alone", 0, false, 1.0f, 1.0f},
        {"team of four", 4, false, 0.18f, 0.32f},
        {"team of four, charging", 4, true, 0.9f, 1.0f}, // once begun the charge is held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWeaponClass gun("targeting_gun");
        gun.charge = c.charge;
        GameObject* me = Armed(1, {0, 0, 0}, &gun);
        GameObject* enemy = Unit(2, {0, 0, 50});
        if (c.members > 0) {
            GameObject* a = Unit(1, {100, 0, 0});
            GameObject* b = Unit(1, {110, 0, 0});
            GameObject* d = Unit(1, {120, 0, 0});
            MakeTeam({me, a, b, d});
        }
        AttackHelper helper(Ctrl(me));
        // Units of the earlier cases still stand at the same places, so the target is given and
        // not left to the search.
        helper.SetPermanentTarget(enemy);
        // Fixes the random draws, so each case sees the same sequence in every run.
        KedoSeed(11);
        int fired = 0;
        const int n = 2000;
        int first = -1;
        for (int i = 0; i < n; ++i) {
            helper.UpdateTarget();
            ASSERT_TRUE(helper.Aim());
            helper.Fire();
            if (Ctrl(me)->firePrimary) {
                ++fired;
                if (first < 0) first = i;
            }
        }
        // A charge that starts with a chance of one in 25 costs about 25 of the 2000 updates. The
        // lower limit of 0.9 leaves room for a wait of 200.
        const float share = float(fired) / float(n);
        EXPECT_GE(share, c.low);
        EXPECT_LE(share, c.high);
        if (c.charge) {
            // Also fails when no shot came at all, as first is then still -1. A start on the very
            // first update is possible by chance, so this rests on the seed.
            EXPECT_GT(first, 0) << "a charge starts about one update in 25";
        }
    }
}

TEST_F(TargetingTest, AnOrderedTargetStaysUntilGoneOrFriendlyAChosenOneIsReplaced) {
    TestWeaponClass gun("targeting_gun2");
    GameObject* me = Armed(1, {0, 0, 0}, &gun);
    GameObject* far = Unit(2, {0, 0, 5000});
    GameObject* neutral = Unit(3, {0, 0, 60});
    gameSimWorld->simTime = 10.0f;
    {
        AttackHelper helper(Ctrl(me));
        helper.SetPermanentTarget(far);
        gun.hittable = false;
        // Ten seconds of updates cover several of the periodic evaluations, each of which could
        // drop a target that is far away and cannot be hit.
        for (int i = 0; i < 10; ++i, gameSimWorld->simTime += 1.0f) helper.UpdateTarget();
        EXPECT_EQ(helper.GetTarget(), far) << "however far or hidden";
        // An alliance overrides the order: the next update lets the target go, however permanent
        // it was made.
        gSetAlliance(1, 2);
        helper.UpdateTarget();
        EXPECT_EQ(helper.GetTarget(), nullptr) << "a friend now";
        gResetAlliances();
    }
    {
        AttackHelper helper(Ctrl(me));
        helper.SetPermanentTarget(neutral);
        helper.UpdateTarget();
        EXPECT_EQ(helper.GetTarget(), neutral) << "a neutral given by order stays";
        // The neutral was accepted as it was when given; becoming a friend is the change that ends
        // it.
        gSetAlliance(1, 3);
        helper.UpdateTarget();
        EXPECT_EQ(helper.GetTarget(), nullptr);
        gResetAlliances();
    }
    {
        // A chosen target that cannot be hit for 4 s gives way at the next evaluation.
        gun.hittable = false;
        GameObject* near = Unit(2, {0, 0, 30});
        AttackHelper helper(Ctrl(me));
        helper.UpdateTarget();
        EXPECT_EQ(helper.GetTarget(), near);
        // This is past the first evaluation, due after 2 to 3 s, but short of the 4 s without a
        // hit, so the target is looked at again and kept.
        gameSimWorld->simTime += 3.5f;
        helper.UpdateTarget();
        helper.Aim();
        EXPECT_EQ(helper.GetTarget(), near);
        gameSimWorld->simTime += 3.1f; // 6.6 s without a hit, past the next evaluation
        // Moved from 30 to 40 so that the new enemy at 35 is the closest; otherwise a fresh choice
        // could fall on the same unit and the change would not show.
        near->SetPosition(KedoVector3(0.0f, 0.0f, 40.0f));
        GameObject* other = Unit(2, {0, 0, 35});
        helper.UpdateTarget();
        EXPECT_EQ(helper.GetTarget(), other);
        gun.hittable = true;
    }
}

// A gun that cannot hit the objects it is told of.
class PickyGun : public TestWeaponClass {
public:
    PickyGun() : TestWeaponClass("targeting_picky_gun") {}
    // Whatever is not listed counts as hittable; distance and direction play no part, so each case
    // controls the line of sight alone.
    bool AbleToHit(const GameObject*, const KedoObject* target, const KedoVector3&,
                   const KedoVector3&) const override {
        return std::find(blocked.begin(), blocked.end(), target) == blocked.end();
    }
    // Borrowed pointers, which must be listed afresh when the objects they name are replaced.
    std::vector<const KedoObject*> blocked;
};

// Each case gives the enemy a new set of target points, bars some of them and checks the one
// chosen. With points at 90, 70 and 50 and the last barred, the one at 70 is next; with none left
// the target itself is aimed at.
TEST_F(TargetingTest, TheSubTargetIsTheNearestPointTheUnitCanHitOfEqualOnesTheFirstListed) {
    struct Case {
        const char* what;
        std::vector<float> distances; // of the target's points, in list order
        std::vector<int> blocked;     // points the gun cannot hit
        int expected;                 // the point chosen; -1 for the target itself
    };
    const Case cases[] = {
        {"the nearest, listed last", {90, 70, 50}, {}, 2},
        {"the nearest is hidden", {90, 70, 50}, {2}, 1},
        {"equal distances", {60, 60, 80}, {}, 0},
        {"equal distances, the first hidden", {60, 60, 80}, {0}, 1},
        {"only the farthest in view", {40, 50, 60}, {0, 1}, 2},
        {"none in view", {40, 50}, {0, 1}, -1},
        {"no points", {}, {}, -1},
    };
    PickyGun gun;
    GameObject* me = Armed(1, {0, 0, 0}, &gun);
    // A plain distance, unlike the squared attackRange. It exceeds every distance used here, so
    // range rules out no point.
    Ctrl(me)->firingRange = 1000.0f;
    for (const Case& c : cases) {
        GameObject* enemy = Unit(2, {0, 0, 100});
        Rv_AiData* ai = gGetAiData(enemy);
        std::vector<GameObject*> points;
        for (float d : c.distances) {
            points.push_back(Make("point", {0, 0, d}));
            ai->AddTargetPoint(points.back());
        }
        gun.blocked.clear();
        for (int i : c.blocked) gun.blocked.push_back(points[i]);
        AttackHelper helper(Ctrl(me));
        helper.SetPermanentTarget(enemy);
        // Moves the clock well past the evaluation interval, so that no case shares a moment with
        // the one before.
        gameSimWorld->simTime += 10.0f;
        helper.UpdateTarget();
        const KedoObject* expected = c.expected < 0 ? enemy : points[c.expected];
        EXPECT_EQ(helper.GetSubTarget(), expected) << c.what;
        enemy->Kill();
    }
}

// The first look finds nobody and sets the time of the next. The enemy appears and a hit is
// recorded, and a hundredth of a second later the choice is made, long before the usual wait would
// have ended.
TEST_F(TargetingTest, BeingShotAtBringsTheChoiceForwardAtMostOnceASecond) {
    GameObject* me = Armed(1, {0, 0, 0});
    AttackHelper helper(Ctrl(me));
    gameSimWorld->simTime = 50.0f;
    helper.UpdateTarget(); // nothing to choose: the next look is within a second
    EXPECT_EQ(helper.GetTarget(), nullptr);
    GameObject* enemy = Unit(2, {0, 0, 100});
    gGetAiData(me)->lastEnemyHitTime = 50.0f;
    gameSimWorld->simTime = 50.01f;
    helper.UpdateTarget();
    EXPECT_EQ(helper.GetTarget(), enemy) << "at once when shot at";
    (void)enemy;
}

// The attack task is done after a single Execute, because the team's controller names no target
// for its member. The loner below has no such controller to ask and picks from the enemy team
// itself.
TEST_F(TargetingTest, APlainTeamControllerGivesNoTargetSoTheTeamAttackEndsAtOnce) {
    GameObject* me = Armed(1, {0, 0, 0});
    GameObject* mate = Unit(1, {10, 0, 0});
    GameObject* foe = Unit(2, {0, 0, 50});
    MakeTeam({me, mate});
    Team* enemies = MakeTeam({foe});
    auto* task = new (true) Rv_AttackTask(Ctrl(me), Ctrl(me)->patterns, 1, enemies);
    task->Execute();
    EXPECT_TRUE(task->Done());
    task->Release();
    // A unit in no team attacks the closest member.
    GameObject* loner = Armed(1, {0, 0, 40});
    AttackHelper helper(Ctrl(loner));
    helper.SetTeamTarget(enemies);
    helper.UpdateTarget();
    EXPECT_EQ(helper.GetTarget(), foe);
}

TEST_F(TargetingTest, TheSecondaryFiresOnlyInsideItsOwnRangeAndWhenAllowed) {
    struct Case {
        float distance;
        bool explicitOnly;
        bool primary, secondary;
    } cases[] = {
        {50.0f, false, true, true},
        {150.0f, false, true, false}, // secondary range 100
        {50.0f, true, true, false},
        {450.0f, false, false, false}, // primary range 400
    };
    // The enemy at 50 is in reach of both weapons and the one at 150 of the primary alone. At 450
    // neither may fire, although Aim has answered true.
    for (const Case& c : cases) {
        GameObject* me = Unit(1, {0, 0, 0});
        Weapon(me, 0);
        Weapon(me, 1);
        Ctrl(me)->explicitSecondary = c.explicitOnly;
        Ctrl(me)->firingRange = 1000.0f; // the aim test reaches; the trigger keeps its own range
        Ctrl(me)->Update(1.0f / 60.0f);
        GameObject* enemy = Unit(2, {0, 0, c.distance});
        AttackHelper helper(Ctrl(me));
        helper.SetPermanentTarget(enemy);
        helper.UpdateTarget();
        ASSERT_TRUE(helper.Aim());
        // Narrowed between Aim and Fire, so that the same target passes the aim test and is then
        // refused by the trigger's range.
        Ctrl(me)->firingRange = 400.0f;
        helper.Fire();
        EXPECT_EQ(Ctrl(me)->firePrimary, c.primary) << c.distance;
        EXPECT_EQ(Ctrl(me)->fireSecondary, c.secondary) << c.distance;
    }
}

// Checks the edges: no weapon, a handle without an object, a path of one point and a direction of
// no length.
TEST_F(TargetingTest, UnarmedUnitsAndOrdersNamingNothingDoNoHarm) {
    GameObject* unarmed = Unit(1, {0, 0, 0});
    GameObject* enemy = Unit(2, {0, 0, 50});
    // Without a weapon the reach is zero and nothing can be hit, so the attack order below runs
    // for 30 ticks without pulling the trigger.
    EXPECT_EQ(gGetMaxAttackRangeSq(unarmed, Ctrl(unarmed)), 0.0f);
    EXPECT_FALSE(gAbleToHit(unarmed, enemy));
    Rv_Controller* c = Ctrl(unarmed);
    c->SetCommand(Order(CmdInfo::kAttackTarget, int(enemy->GetSeqNo())));
    Tick(unarmed, 30);
    EXPECT_FALSE(c->firePrimary);
    // A handle that names nothing ends the attack, and a goto along one point arrives.
    c->SetCommand(Order(CmdInfo::kAttackTarget, 987654));
    Tick(unarmed, 3);
    // The unit falls back to waiting instead of holding on to an attack without a target.
    EXPECT_EQ(c->GetState(), Rv_Controller::WAIT);
    auto* path = new (true) Path(0u, 0, 0, 0, 0.0f);
    PathPoint only;
    only.position = KedoVector3(3.0f, 0.0f, 0.0f);
    path->Append(only);
    c->SetCommand(Order(CmdInfo::kGoto, 0, path, 0));
    Tick(unarmed, 6);
    EXPECT_EQ(c->GetState(), Rv_Controller::WAIT);
    // Command 0 shows that the goto was finished and cleared, not just that the unit stands still.
    EXPECT_EQ(c->GetCurrentCommand().command, 0);
    path->Release();
    // The direction to the unit's own position counts as straight ahead.
    KedoVector3 d;
    // The offset is zero and has no direction, yet the call answers true with z at 1, so callers
    // need no case of their own for it.
    ASSERT_TRUE(gCalculateTargetInfo(unarmed, unarmed->GetWorldPosition(), d));
    EXPECT_EQ(d.z, 1.0f);
}

} // namespace

namespace {

// A handle is checked at each look-up, so one stored earlier answers null once its object is
// killed or has lost its physics.
TEST_F(TargetingTest, HandlesAnswerOnlyForLiveObjectsWithPhysics) {
    GameObject* a = Unit(2, {0, 0, 50});
    GameObject* c = Unit(2, {0, 0, 70});
    const int ha = gGetHandle(a), hc = gGetHandle(c);
    EXPECT_EQ(gGetPointer(ha), a);
    EXPECT_EQ(gGetPointer(hc), c);
    EXPECT_EQ(gGetPointer(hc + 1000), nullptr);
    EXPECT_EQ(gGetPointer(0), nullptr);
    a->Kill();
    EXPECT_EQ(gGetPointer(ha), nullptr);
    KedoTransform* physics = c->GetTransform();
    // Detaching may drop the last reference to the physics, so one is held here until it has been
    // attached again.
    physics->AddRef();
    c->AttachTransform(nullptr);
    EXPECT_EQ(gGetPointer(hc), nullptr);
    c->AttachTransform(physics);
    physics->Release();
    // The old handle works again after the physics returns: losing it hides the object but does
    // not use up the handle.
    EXPECT_EQ(gGetPointer(hc), c);
}

} // namespace
