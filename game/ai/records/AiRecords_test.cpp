/*
 * Tests the alliance table, the hit records, the packed aim error, the lock factor and KeptRecord.
 * The world tests build units through Unit, set gameSimWorld->simTime by hand and call the global
 * functions directly, so each expected time or factor follows from the numbers in the case. The
 * alliance table is global and outlives a test, which is why the fixture resets it on both sides.
 * The random tests seed the shared generator first so that their draws repeat.
 */
#include "engine/core/KedoRand.h"
#include "game/ai/AiData.h"
#include "game/ai/records/AIFeature.h"
#include "game/ai/records/LockOn.h"
#include "game/app/GameFeature.h"
#include "game/app/KeptRecord.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsWorld_test.h"

#include <gtest/gtest.h>

namespace {

class AiRecordsTest : public physicstest::PhysicsWorldTest {
protected:
    // The base fixture goes first here and last in TearDown, so the table is reset while the base
    // set-up stands.
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        gResetAlliances();
    }
    void TearDown() override {
        gResetAlliances();
        PhysicsWorldTest::TearDown();
    }
    // A unit of the team with an AI record, at the position, moving at the velocity.
    GameObject* Unit(int team, const KedoVector3& position = {0, 0, 0},
                     const KedoVector3& velocity = {0, 0, 0}, int player = -1) {
        GameObject* o = Make("unit", position, velocity, {}, player);
        o->SetTeam(team);
        // Numbers start at 101 and differ within a test, so a recorded attacker or victim can be
        // told from another unit and from 0, which means none.
        o->SetSeqNo(++sequence);
        auto* ai = new (true) Rv_AiData(o);
        o->AttachUserData(ai);
        // The unit's list holds its own reference after the attach, so dropping the creator's
        // leaves the unit as the record's owner.
        ai->Release();
        return o;
    }
    unsigned int sequence = 100;
};

TEST_F(AiRecordsTest, EveryMissionStartsWithTeamsOneAndTwoAtWarAndEachTeamItsOwnFriend) {
    // Both entries are spoiled first, so the loop below passes only if the hook really rewrites
    // the table: 1 and 2 would otherwise stay friends, and 5 and 6 enemies.
    gSetAlliance(1, 2);
    gSetEnemies(5, 6);
    AIFeature::Install();
    GameFeature::PostLoadAll();
    for (int a = 0; a < kTeamCount; ++a) {
        for (int b = 0; b < kTeamCount; ++b) {
            const int expected = a == b                                       ? kFriend
                                 : ((a == 1 && b == 2) || (a == 2 && b == 1)) ? kEnemy
                                                                              : kNeutral;
            ASSERT_EQ(GetAffiliation(a, b), expected) << a << " " << b;
        }
    }
}

TEST_F(AiRecordsTest, SettersWriteOneOrBothHalvesAndIgnoreTeamsOutsideTheTable) {
    struct Case {
        void (*set)(int, int);
        int a, b, ab, ba;
    } cases[] = {
        {gSetEnemiesOneWay, 3, 4, kEnemy, kNeutral},
        {gSetEnemies, 3, 4, kEnemy, kEnemy},
        {gSetAllianceOneWay, 3, 4, kFriend, kNeutral},
        {gSetAlliance, 3, 4, kFriend, kFriend},
        {gSetNeutralOneWay, 1, 2, kNeutral, kEnemy},
        {gSetNeutral, 1, 2, kNeutral, kNeutral},
        // Outside 0..31 nothing is written and everything reads neutral.
        {gSetEnemies, 32, 4, kNeutral, kNeutral},
        {gSetAlliance, -1, 3, kNeutral, kNeutral},
        {gSetEnemies, 31, 0, kEnemy, kEnemy},
    };
    // Each case starts from the standard table. The one-way neutral case relies on it: 1 and 2
    // begin at war, so clearing one half must leave 2 against 1 as enemy.
    for (const Case& c : cases) {
        gResetAlliances();
        c.set(c.a, c.b);
        EXPECT_EQ(GetAffiliation(c.a, c.b), c.ab) << c.a << " " << c.b;
        EXPECT_EQ(GetAffiliation(c.b, c.a), c.ba) << c.a << " " << c.b;
    }
    gResetAlliances();
    // Numbers far outside the table, up to the smallest int, must be turned away before they are
    // used as an index.
    EXPECT_EQ(GetAffiliation(1000000, 1000000), kNeutral);
    EXPECT_FALSE(IsMyEnemy(-2147483647 - 1, 2));

    GameObject* three = Unit(3);
    GameObject* four = Unit(4);
    // Only one half is written, so the same pair reads as enemy from one side and neutral from the
    // other. A null object is neither an enemy nor neutral.
    gSetEnemiesOneWay(3, 4);
    EXPECT_TRUE(IsMyEnemy(three, four));
    EXPECT_TRUE(IsNeutralToMe(four, three));
    EXPECT_FALSE(IsMyEnemy(three, nullptr));
    EXPECT_FALSE(IsNeutralToMe(nullptr, three));
}

// Damage decides whether attacker, victim and fire time are recorded, affiliation decides the
// enemy hit time, and a player index of 0 or more decides the player time even when the shot did
// no damage.
TEST_F(AiRecordsTest, AHitRecordsAttackerVictimAndTimesAsTheShooterAndDamageSay) {
    struct Case {
        const char* what;
        int shooterTeam;
        int player; // of the shooter
        float damage;
        bool attackerRecorded, enemyTime, playerTime;
    } cases[] = {
        {"enemy computer unit", 2, -1, 10.0f, true, true, false},
        {"neutral computer unit", 3, -1, 10.0f, true, false, false},
        {"enemy player", 2, 0, 10.0f, true, true, true},
        {"harmless player", 2, 1, 0.0f, false, false, true},
        {"harmless computer unit", 2, -1, 0.0f, false, false, false},
    };
    gameSimWorld->simTime = 12.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh units for each case, so a field the shot leaves alone still shows its starting
        // value: 0 for the numbers, -10 for the hit and fire times, -100 for the player time.
        GameObject* victim = Unit(1);
        GameObject* shooter = Unit(c.shooterTeam, {10, 0, 0}, {0, 0, 0}, c.player);
        GameObjectClass shot("airecords_bolt");
        gSetShotData(victim, shooter, &shot, c.damage);
        const Rv_AiData* v = gGetAiData(victim);
        const Rv_AiData* s = gGetAiData(shooter);
        EXPECT_EQ(v->lastAttacker, c.attackerRecorded ? int(shooter->GetSeqNo()) : 0);
        EXPECT_EQ(v->lastShotClass, c.attackerRecorded ? shot.GetNameCRC() : 0u);
        EXPECT_EQ(v->lastEnemyHitTime, c.enemyTime ? 12.5f : -10.0f);
        EXPECT_EQ(v->playerShotTime, c.playerTime ? 12.5f : -100.0f);
        // The player's shot counts for less than one second: fired at 12.5, it is still remembered
        // at 13.4 and forgotten at 13.5, where the difference is exactly 1.
        EXPECT_EQ(v->GetPlayerShotMe(13.4f), c.playerTime);
        EXPECT_FALSE(v->GetPlayerShotMe(13.5f));
        EXPECT_EQ(s->lastVictim, c.attackerRecorded ? int(victim->GetSeqNo()) : 0);
        EXPECT_EQ(s->lastFireTime, c.attackerRecorded ? 12.5f : -10.0f);
    }
    // Objects without records, or none at all, are left alone.
    GameObject* bare = Make("bare", {0, 0, 0});
    gSetShotData(bare, nullptr, nullptr, 5.0f);
    gSetShotData(nullptr, bare, nullptr, 5.0f);
}

// The copied fields are set to values a new record would not hold by chance, and one target point
// is added so that an empty list in the copy proves it was left behind.
TEST_F(AiRecordsTest, ACloneKeepsTheRecordsButNotTheTargetPoints) {
    GameObject* unit = Unit(1);
    Rv_AiData* ai = gGetAiData(unit);
    ai->lastAttacker = 7;
    ai->playerShotTime = 3.0f;
    ai->teamLink = 9;
    ai->AddTargetPoint(unit);
    GameObject* other = Make("other", {0, 0, 0});
    auto* copy = static_cast<Rv_AiData*>(ai->CreateClone(other, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->lastAttacker, 7);
    EXPECT_EQ(copy->playerShotTime, 3.0f);
    EXPECT_EQ(copy->teamLink, 9);
    EXPECT_EQ(copy->targetCount, 0);
    // The clone comes with a reference that belongs to the caller.
    copy->Release();
}

// Small values show that the cut is toward zero on both sides: -0.00005 × 16384 is -0.82 and gives
// 0, 0.00007 gives 1.15 and so 1, and -0.0001 gives -1.64 and so -1, where rounding down would
// give -2.
TEST(AimOffset, PacksEachHalfAsTruncatedSixteenBitFractions) {
    struct Case {
        float x, y;
        int16_t high, low;
    } cases[] = {
        {1.0f, -1.0f, 16384, -16384}, {0.0f, 0.0f, 0, 0},           {0.5f, 0.25f, 8192, 4096},
        {-0.00005f, 0.00007f, 0, 1},  {-0.5f, -0.0001f, -8192, -1},
    };
    for (const Case& c : cases) {
        const unsigned int packed = gGenerateCompressedOffset(c.x, c.y);
        // The cast to 16 bits brings the sign back. A negative low half must not have spilled into
        // the high one, which the case 1, -1 would show.
        EXPECT_EQ(int16_t(packed >> 16), c.high) << c.x;
        EXPECT_EQ(int16_t(packed & 0xFFFF), c.low) << c.y;
    }
}

TEST(AimOffset, DriftsAcrossTheCentreInStepsBelowPointFourAndDrawsYAfresh) {
    KedoSeed(1234);
    float x = 0.0f, y = 0.0f;
    int crossings = 0;
    for (int i = 0; i < 2000; ++i) {
        const float before = x;
        gCalculateAimOffset(&x, &y);
        // One step is 0.4 times a random fraction, and clamping to the range can only shorten it.
        ASSERT_LE(std::fabs(x - before), 0.4f);
        ASSERT_GE(x, -1.0f);
        ASSERT_LE(x, 1.0f);
        ASSERT_GE(y, -1.0f);
        ASSERT_LE(y, 1.0f);
        // Zero is counted with the negative side, as gCalculateAimOffset does when it picks the
        // direction of its push.
        if ((before <= 0.0f) != (x <= 0.0f)) ++crossings;
    }
    // Mostly pushed back toward the centre, the error keeps changing sides.
    EXPECT_GT(crossings, 200);
    // Three draws a call.
    KedoSeed(99);
    // Three draws are thrown away and the fourth kept; after the same seed, one call must leave
    // the generator at that fourth draw. A change in the number of draws would shift every later
    // user of the shared generator.
    for (int i = 0; i < 3; ++i) KedoRandFloat();
    const float third = KedoRandFloat();
    KedoSeed(99);
    gCalculateAimOffset(&x, &y);
    EXPECT_EQ(KedoRandFloat(), third);
}

// The steps share lock and since, so their order matters. The lock begins at 1.0: at 2.0 it has
// been held 1 second and gives 1 - 0.2 = 0.8, at 3.5 it gives 0.5, and at 6.0 the sum reaches 0
// and is held at 0.4. The switch at 6.5 starts the count again, so 7.5 gives 0.8.
TEST_F(AiRecordsTest, TheLockFactorFallsForAHeldTargetAndIsWholeAgainAfterASwitch) {
    GameObject* shooter = Unit(1);
    GameObject* target = Unit(2, {0, 0, 100}, {0, 0, 5}); // along the shooter's line: no angular speed
    GameObject* other = Unit(2, {0, 0, 50});
    KedoObject* lock = nullptr;
    float since = 0.0f;
    struct Step {
        float now;
        GameObject* target;
        float factor;
    } steps[] = {
        {0.0f, nullptr, 0.0f}, {1.0f, target, 1.0f}, {2.0f, target, 0.8f}, {3.5f, target, 0.5f},
        {6.0f, target, 0.4f},  {6.5f, other, 1.0f},  {7.5f, other, 0.8f},
    };
    for (const Step& s : steps) {
        gameSimWorld->simTime = s.now;
        EXPECT_NEAR(gCalculateLockOn(shooter, s.target, &lock, &since), s.factor, 1e-5f) << s.now;
        EXPECT_EQ(lock, s.target);
    }
    // A target crossing the view faster than 10 degrees a second is locked afresh each time.
    GameObject* crossing = Unit(2, {0, 0, 10}, {5, 0, 0});
    gameSimWorld->simTime = 10.0f;
    gCalculateLockOn(shooter, crossing, &lock, &since);
    gameSimWorld->simTime = 12.0f;
    EXPECT_EQ(gCalculateLockOn(shooter, crossing, &lock, &since), 1.0f);
    EXPECT_EQ(since, 12.0f);
}

// A part of a unit moves as the unit's body carries it, and as the body of any mount between them
// carries it: whether it crosses the line of sight decides whether the lock is held. The parts
// hang 100 ahead of the shooter, 10 beyond their unit's origin, from a mount on the unit.
TEST_F(AiRecordsTest, APartIsHeldWhileItsUnitAndMountsCarryItAlongTheLineOfSight) {
    struct Case {
        const char* what;
        KedoVector3 unitVelocity, unitSpin, mountVelocity;
        bool mountHasBody;
        bool held;
    } cases[] = {
        {"a unit driving along the line", {0, 0, 5}, {0, 0, 0}, {0, 0, 0}, false, true},
        {"a unit driving across it", {30, 0, 0}, {0, 0, 0}, {0, 0, 0}, false, false},
        {"a unit spinning the part across it", {0, 0, 0}, {0, 3, 0}, {0, 0, 0}, false, false},
        {"a unit spinning too slowly to matter", {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, false, true},
        {"a mount of its own driving across it", {0, 0, 0}, {0, 0, 0}, {30, 0, 0}, true, false},
        {"a mount of its own driving along it", {0, 0, 0}, {0, 0, 0}, {0, 0, 5}, true, true},
    };
    GameObject* shooter = Unit(1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GameObject* unit = Unit(2, {0, 0, 90}, k.unitVelocity);
        unit->GetTransform()->SetOmega(k.unitSpin);
        GameObject* mount = Make("mount", {0, 0, 0}, k.mountVelocity);
        // Without a body the mount adds no motion of its own, and the part depends on the unit's
        // body alone. With one, its velocity has to be counted too.
        if (!k.mountHasBody) mount->AttachTransform(nullptr);
        mount->Attach(unit);
        GameObject* part = Make("part", {0, 0, 10});
        part->AttachTransform(nullptr);
        part->Attach(mount);
        KedoObject* lock = nullptr;
        float since = 0.0f;
        gameSimWorld->simTime = 10.0f;
        gCalculateLockOn(shooter, part, &lock, &since);
        gameSimWorld->simTime = 12.0f;
        // The lock taken at 10 is 2 seconds old at 12: 1 - 0.2 × 2 = 0.6 if held. A broken one
        // starts over at 1.0 and writes 12 as its time.
        EXPECT_NEAR(gCalculateLockOn(shooter, part, &lock, &since), k.held ? 0.6f : 1.0f, 1e-5f);
        EXPECT_EQ(since, k.held ? 10.0f : 12.0f);
    }
}

// A kept record answers without a look-up while it lives, follows a replacement or a removal (both
// kill the record that leaves), and never keeps "none".
TEST_F(AiRecordsTest, AKeptRecordFollowsItsUnitsList) {
    GameObject* u = Make("unit", {0, 0, 0}, {0, 0, 0}, {}, -1);
    KeptRecord<Rv_AiData> kept;
    int lookUps = 0;
    const auto find = [&] {
        ++lookUps;
        return gGetAiData(u);
    };
    EXPECT_EQ(kept.Get(find), nullptr);
    EXPECT_EQ(kept.Get(find), nullptr);
    EXPECT_EQ(lookUps, 2);

    auto* first = new (true) Rv_AiData(u);
    u->AttachUserData(first);
    EXPECT_EQ(kept.Get(find), first);
    EXPECT_EQ(kept.Get(find), first);
    EXPECT_EQ(lookUps, 3);

    auto* second = new (true) Rv_AiData(u);
    u->AttachUserData(second);
    EXPECT_EQ(first->GetRefCount(), 2); // the caller's and the kept one; the list let go
    EXPECT_EQ(kept.Get(find), second);
    // The kept reference to the dead record is let go only when Get is next called, which leaves
    // the test's own.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(lookUps, 4);

    u->RemoveUserData(Rv_AiData::kUserDataId);
    EXPECT_EQ(kept.Get(find), nullptr);
    EXPECT_EQ(kept.Get(find), nullptr);
    EXPECT_EQ(lookUps, 6);
    // The test kept the creator's reference to both records so that it could read their counts;
    // these calls give them back.
    first->Release();
    second->Release();
}

} // namespace
