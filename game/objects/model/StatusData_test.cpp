// Status data: absorption, protection, difficulty and academy scaling, ammunition, regeneration,
// the explosion that happens once, and the record of a copied unit.
#include "game/objects/model/StatusData.h"

#include "engine/scene/collision/KedoRigidBody.h"
#include "game/app/AppTestFixture_test.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/GameObject.h"
#include "game/shell/ShellState.h"

#include <gtest/gtest.h>

namespace {

// Counts the death sequences it is asked to run.
class CountingDestruction : public DestructionData {
public:
    CountingDestruction(KedoObject* owner, int* starts) : DestructionData(owner), mStarts(starts) {}
    // Counts without running the real sequence, so the unit stays live and a test can go on
    // harming it.
    void StartDeath(GameObject*) override { ++*mStarts; }

private:
    int* mStarts;
};

// Builds units with a body and a status record, keeps them until the test ends, and puts the
// shared switches back afterwards.
class StatusDataTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartWorlds();
        // Makes slot 0 the current profile, the one `profile` refers to, so a test sets the
        // difficulty by writing to it.
        gShellSettings.mCurProfile = 0;
    }
    void TearDown() override {
        for (GameObject* o : objects) o->Release();
        gShellSettings.mCurProfile = PlayerProfile::kNoSlot;
        // The multiplayer values and the cheat switches are static and outlive the fixture; left
        // set, they would change how damage is scaled or dropped in later tests.
        MultiplayerManager::Enable(false);
        MultiplayerManager::gameParam.mode = 0;
        MultiplayerManager::mGladiatorMode = 0;
        MultiplayerManager::wave = 1;
        StatusData::sIsInvincible = nullptr;
        StatusData::sIsUnlimitedAmmo = nullptr;
        AppTest::TearDown();
    }
    // A unit of the team with a body and status data of 100 hull and no shield (the description's
    // values otherwise); player -1 is nobody's.
    GameObject* Unit(int team, int player = -1, StatusDesc desc = Desc(100.0f, 0.0f)) {
        auto* o = new (true) GameObject;
        o->SetTeam(team);
        o->SetPlayerIndex(player);
        auto* body = new (true) KedoRigidBody(o, KedoRigidBodyDesc{1.0f});
        o->AttachTransform(body);
        // The unit keeps the body alive from here on, so the reference from its creation is given
        // back; the status record below is handled alike.
        body->Release();
        auto* status = new (true) StatusData(desc, o);
        o->AttachUserData(status);
        status->Release();
        // The list holds the unit's creation reference, which TearDown releases.
        objects.push_back(o);
        return o;
    }
    static StatusDesc Desc(float hull, float shield) {
        StatusDesc desc;
        desc.maxHull = hull;
        desc.maxShield = shield;
        return desc;
    }
    // Explode finds this record through DestructionData::Get and calls its StartDeath instead of
    // removing the unit at once. The count belongs to the fixture, so it adds up over all watched
    // units of a test.
    int* WatchDeaths(GameObject* o) {
        auto* record = new (true) CountingDestruction(o, &deaths);
        o->AttachUserData(record);
        record->Release();
        return &deaths;
    }

    PlayerProfile::tProfile& profile = gShellSettings.mProfiles[0];
    std::vector<GameObject*> objects;
    int deaths = 0;
};

} // namespace

TEST_F(StatusDataTest, StartsFullFromItsDescription) {
    StatusDesc desc = Desc(80.0f, 20.0f);
    desc.shieldRate = 2.0f;
    // The start lies below the maximum of 9, which shows that the constructor takes the start
    // value and does not fill up to the maximum.
    desc.startAmmo[1] = 7.0f;
    desc.minAmmo[1] = 3.0f;
    desc.maxAmmo[1] = 9.0f;
    desc.ammoRate[1] = 0.5f;
    desc.impact = 4.0f;
    desc.impactScale = 0.25f;
    StatusData s(desc, nullptr);
    EXPECT_EQ(s.hull, 80.0f);
    EXPECT_EQ(s.maxHull, 80.0f);
    EXPECT_EQ(s.shield, 20.0f);
    EXPECT_EQ(s.shieldRate, 2.0f);
    EXPECT_EQ(s.ammo[1], 7.0f);
    EXPECT_EQ(s.minAmmo[1], 3.0f);
    EXPECT_EQ(s.maxAmmo[1], 9.0f);
    EXPECT_EQ(s.ammoRate[1], 0.5f);
    EXPECT_EQ(s.impact, 4.0f);
    EXPECT_EQ(s.impactScale, 0.25f);
    EXPECT_EQ(s.invincibleTime, 0.0f);
    EXPECT_FALSE(s.exploded || s.isProtected || s.deflecting);
    // A class without a hull value makes a unit damage cannot destroy.
    StatusData tough(StatusDesc{}, nullptr);
    // Near the largest float neighbouring values lie about 2e31 apart, so taking away 1e30 rounds
    // back to the same hull.
    tough.ApplyDamage(1.0e30f);
    EXPECT_FALSE(tough.exploded);
}

TEST_F(StatusDataTest, TheShieldAbsorbsFirst) {
    struct Case {
        float damage, shield, hull;
    } cases[] = {
        {30.0f, 20.0f, 100.0f}, // less than the shield: the shield alone
        {50.0f, 0.0f, 100.0f},  // exactly the shield: it empties, the hull is spared
        {70.0f, 0.0f, 80.0f},   // the rest goes to the hull
    };
    // Against a shield of 50, damage of 30 leaves 20; 50 is not less than the shield, so it
    // empties it and passes on 0; 70 passes on 20.
    for (const Case& c : cases) {
        GameObject* o = Unit(0, -1, Desc(100.0f, 50.0f));
        StatusData* s = StatusData::Get(o);
        s->ApplyDamage(c.damage);
        EXPECT_EQ(s->shield, c.shield) << c.damage;
        EXPECT_EQ(s->hull, c.hull) << c.damage;
    }
    // The two-amount form takes each from its own store, the shield no lower than 0.
    GameObject* o = Unit(0, -1, Desc(100.0f, 50.0f));
    // The shield covers 50 of its 80 and the other 30 are lost, so the hull loses only its own 10.
    StatusData::Get(o)->ApplyDamage(10.0f, 80.0f);
    EXPECT_EQ(StatusData::Get(o)->shield, 0.0f);
    EXPECT_EQ(StatusData::Get(o)->hull, 90.0f);
}

TEST_F(StatusDataTest, ExplodesBelowZeroOnlyAndOnce) {
    GameObject* o = Unit(0);
    WatchDeaths(o);
    StatusData* s = StatusData::Get(o);
    // A hull of exactly 0 still lives, as the test is for below 0.
    s->SetHull(0.0f);
    EXPECT_FALSE(s->exploded);
    // Zero damage runs the two-amount form's own check on a hull of 0.
    s->ApplyDamage(0.0f, 0.0f);
    EXPECT_EQ(deaths, 0);
    s->ApplyDamage(0.001f);
    EXPECT_TRUE(s->exploded);
    EXPECT_EQ(deaths, 1);
    s->ApplyDamage(50.0f);
    s->ApplyDamage(5.0f, 5.0f);
    EXPECT_FLOAT_EQ(s->hull, -55.001f); // later damage still counts, it only starts nothing
    // This raises the hull from -55.001, so protection is not asked, but it is still below 0 and
    // calls Explode again; the flag stops it.
    s->SetHull(-10.0f);
    s->Explode();
    EXPECT_EQ(deaths, 1);
}

TEST_F(StatusDataTest, AUnitWithoutDestructionDataIsRemovedAtOnce) {
    GameObject* o = Unit(0);
    KedoTransform* body = o->GetTransform();
    // One more than the hull of 100 leaves -1, and with no destruction record Explode takes the
    // removal branch.
    StatusData::Get(o)->ApplyDamage(101.0f);
    EXPECT_FALSE(o->IsLive());
    EXPECT_FALSE(body->IsLive());
    // A dead unit is left alone: nothing runs for it.
    GameObject* dead = Unit(0);
    WatchDeaths(dead);
    dead->Kill();
    // The hull falls to -400 and the flag is set before Explode looks at whether the owner is
    // live, hence exploded without a death counted.
    StatusData::Get(dead)->ApplyDamage(500.0f);
    EXPECT_TRUE(StatusData::Get(dead)->exploded);
    EXPECT_EQ(deaths, 0);
}

TEST_F(StatusDataTest, OwnersThatAreNoGameObjectAreRemovedToo) {
    auto* owner = new (true) KedoObject;
    auto* body = new (true) KedoRigidBody(owner, KedoRigidBodyDesc{1.0f});
    owner->AttachTransform(body);
    body->Release();
    // The record is not attached; it knows its owner from the constructor alone. As the owner is
    // no GameObject, damage is neither scaled nor reported to it.
    StatusData s(Desc(10.0f, 0.0f), owner);
    s.ApplyDamage(11.0f);
    EXPECT_FALSE(owner->IsLive());
    EXPECT_FALSE(owner->GetTransform()->IsLive());
    // The fixture's list takes only GameObjects, so this owner must be released here.
    owner->Release();
}

TEST_F(StatusDataTest, ProtectionDropsDamageButNotHealing) {
    GameObject* o = Unit(0);
    StatusData* s = StatusData::Get(o);
    s->invincibleTime = 2.0f;
    s->ApplyDamage(500.0f);
    s->ApplyDamage(500.0f, 500.0f);
    // Lowering the hull directly is refused too, just like both forms of damage.
    s->SetHull(10.0f);
    EXPECT_EQ(s->hull, 100.0f);
    // SetHull does not hold the value to the maximum of 100.
    s->SetHull(150.0f);
    EXPECT_EQ(s->hull, 150.0f);
    // The timer is cleared so that the flag alone has to stop the next blow.
    s->invincibleTime = 0.0f;
    s->isProtected = true;
    s->ApplyDamage(20.0f);
    EXPECT_EQ(s->hull, 150.0f);

    // The invincibility switch of the console guards the players' units only.
    StatusData::sIsInvincible = [] { return true; };
    // Player index 0 makes this a local player's unit; the other's -1 does not.
    GameObject* player = Unit(0, 0);
    GameObject* other = Unit(0, -1);
    StatusData::Get(player)->ApplyDamage(20.0f);
    StatusData::Get(other)->ApplyDamage(20.0f);
    EXPECT_EQ(StatusData::Get(player)->hull, 100.0f);
    EXPECT_EQ(StatusData::Get(other)->hull, 80.0f);
}

TEST_F(StatusDataTest, DifficultyScalesDamageByTheRelationToPlayerZero) {
    struct Case {
        int difficulty;
        int team; // the player's unit is of team 1
        float single, split;
    } cases[] = {
        {1, 1, 0.5f, 0.875f},  {1, 2, 1.5f, 1.125f},  {1, 0, 1.0f, 1.0f}, // easy: own side less
        {2, 1, 1.0f, 1.0f},    {2, 2, 1.0f, 1.0f},                        // normal: no change
        {4, 1, 1.25f, 1.125f}, {4, 2, 0.75f, 0.875f}, {4, 0, 1.0f, 1.0f}, // hard: the other way
    };
    for (const Case& c : cases) {
        profile.gameOpt.difficulty = uint8_t(c.difficulty);
        GameObject* player = Unit(1, 0);
        // RelationToPlayer compares teams with the world's player 0, so the unit must be
        // registered before any damage is dealt.
        gameSimWorld->SetPlayer(player, 0);
        // The player's own unit counts as its friend.
        GameObject* target = c.team == 1 ? player : Unit(c.team);
        StatusData* s = StatusData::Get(target);
        // On easy, 40 costs a friend 20 and an enemy 60; on hard, 50 and 30.
        s->ApplyDamage(40.0f);
        EXPECT_FLOAT_EQ(100.0f - s->hull, 40.0f * c.single) << c.difficulty << " team " << c.team;
        // The hull is refilled to measure the second form alone. The shield is raised only now,
        // since it would have absorbed the first form's damage.
        s->hull = 100.0f;
        s->maxShield = s->shield = 100.0f;
        s->ApplyDamage(40.0f, 40.0f);
        EXPECT_FLOAT_EQ(100.0f - s->hull, 40.0f * c.split) << c.difficulty << " team " << c.team;
        EXPECT_FLOAT_EQ(100.0f - s->shield, 40.0f * c.split) << c.difficulty << " team " << c.team;
        // Cleared so that the world does not go on naming this case's unit as its player.
        gameSimWorld->SetPlayer(nullptr, 0);
    }
}

TEST_F(StatusDataTest, AcademyWavesScaleThePlayersDamage) {
    MultiplayerManager::Enable(true);
    MultiplayerManager::gameParam.mode = int8_t(MultiplayerManager::kModeAcademy);
    profile.gameOpt.difficulty = 1; // no single-player scaling in a match
    struct Case {
        int wave;
        bool gladiator;
        int player;
        float scale;
    } cases[] = {
        {1, false, 0, 1.0f},  {20, false, 0, 1.0f}, {21, false, 0, 1.5f}, {40, false, 1, 1.5f},
        {41, false, 0, 2.0f}, {60, false, 0, 2.0f}, {41, true, 0, 1.0f},  {41, false, -1, 1.0f},
    };
    // Waves 20, 40 and 60 are the last of their steps: (40 - 1) / 20 is still 1, while (41 - 1) /
    // 20 is 2. A gladiator round or a unit without a player keeps the scale at 1 even at wave 41.
    for (const Case& c : cases) {
        MultiplayerManager::wave = c.wave;
        MultiplayerManager::mGladiatorMode = c.gladiator;
        StatusData* s = StatusData::Get(Unit(1, c.player));
        s->ApplyDamage(10.0f);
        EXPECT_FLOAT_EQ(100.0f - s->hull, 10.0f * c.scale) << "wave " << c.wave;
        s->ApplyDamage(10.0f, 0.0f); // the split form is never scaled in a match
        EXPECT_FLOAT_EQ(100.0f - s->hull, 10.0f * c.scale + 10.0f) << "wave " << c.wave;
    }
}

TEST_F(StatusDataTest, AmmunitionAsksForTheMinimumUnlessExact) {
    StatusData s;
    s.ammo[StatusData::kSecondary] = 5.0f;
    s.minAmmo[StatusData::kSecondary] = 10.0f;
    struct Case {
        float amount;
        bool exact, enough;
    } cases[] = {
        {1.0f, false, false}, {1.0f, true, true},    {5.0f, true, true},
        {5.5f, true, false},  {11.0f, false, false},
    };
    // With 5 held and a minimum of 10, asking for 1 is measured against 10 and fails, but exactly
    // 1 passes; exactly 5 passes because equality is enough.
    for (const Case& c : cases)
        EXPECT_EQ(s.IsEnoughAmmo(StatusData::kSecondary, c.amount, c.exact), c.enough) << c.amount << c.exact;
    // Index 3 is one past the last kind and is refused even for an amount of 0.
    EXPECT_FALSE(s.IsEnoughAmmo(3, 0.0f, true)); // no such kind
    s.SpendAmmo(StatusData::kSecondary, 8.0f);
    EXPECT_EQ(s.ammo[StatusData::kSecondary], -3.0f);

    // With unlimited ammunition a player's unit always has enough and spends nothing.
    StatusData::sIsUnlimitedAmmo = [] { return true; };
    // Any index from 0 up counts as a local player, not just player 0.
    StatusData* player = StatusData::Get(Unit(0, 2));
    // The unit holds no ammunition at all, so only the switch can make this true.
    EXPECT_TRUE(player->IsEnoughAmmo(StatusData::kPrimary, 50.0f, true));
    player->SpendAmmo(StatusData::kPrimary, 50.0f);
    EXPECT_EQ(player->ammo[StatusData::kPrimary], 0.0f);
    EXPECT_FALSE(s.IsEnoughAmmo(StatusData::kSecondary, 1.0f, true)); // nobody's unit: no cheat
}

TEST_F(StatusDataTest, UpdateRegeneratesShieldAndAmmunitionUpToTheirMaxima) {
    StatusDesc desc = Desc(100.0f, 10.0f);
    desc.shieldRate = 4.0f;
    desc.maxAmmo[0] = 6.0f;
    desc.ammoRate[0] = 2.0f;
    desc.maxAmmo[2] = 100.0f;
    desc.ammoRate[2] = 10.0f;
    StatusData s(desc, nullptr);
    s.hull = 50.0f;
    s.shield = 0.0f;
    s.invincibleTime = 1.0f;
    // Half a second adds 0.5 * 4 = 2 to the shield. The ammunition starts from 0 although its
    // maximum is set, as only ReadKeys makes the maximum the default start.
    s.Update(0.5f);
    EXPECT_FLOAT_EQ(s.shield, 2.0f);
    EXPECT_FLOAT_EQ(s.ammo[0], 1.0f);
    EXPECT_FLOAT_EQ(s.ammo[2], 5.0f);
    EXPECT_FLOAT_EQ(s.invincibleTime, 0.5f);
    // Eleven steps make 5.5 seconds: the shield would reach 22 and the first kind 11, so both stop
    // at their maxima, while the third reaches 55 of 100.
    for (int i = 0; i < 10; ++i) s.Update(0.5f);
    EXPECT_EQ(s.shield, 10.0f);
    EXPECT_EQ(s.ammo[0], 6.0f);
    EXPECT_FLOAT_EQ(s.ammo[2], 55.0f);
    EXPECT_EQ(s.hull, 50.0f); // the hull never regenerates
    // The timer reaches 0 after the second step and is not lowered further.
    EXPECT_LE(s.invincibleTime, 0.0f);
}

TEST_F(StatusDataTest, ACopiedUnitStartsWholeWithTheSourcesAmmunition) {
    StatusDesc desc = Desc(100.0f, 40.0f);
    desc.startAmmo[0] = 30.0f;
    desc.maxAmmo[0] = 30.0f;
    desc.minAmmo[0] = 2.0f;
    desc.ammoRate[0] = 1.0f;
    GameObject* source = Unit(3, -1, desc);
    StatusData* s = StatusData::Get(source);
    // The shield takes 40 and the hull the other 50, so both stores are below full before the copy
    // is made.
    s->ApplyDamage(90.0f);
    s->SpendAmmo(0, 12.0f);
    s->invincibleTime = 1.5f;
    s->deflecting = true;
    GameObject* copy = static_cast<GameObject*>(source->Duplicate(true));
    // The copy is a unit of its own with its own reference, so TearDown must release it as well.
    objects.push_back(copy);
    const StatusData* c = StatusData::Get(copy);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c, s);
    EXPECT_EQ(c->GetOwner(), copy);
    EXPECT_EQ(c->hull, 100.0f);
    EXPECT_EQ(c->shield, 40.0f);
    // 30 less the 12 spent: ammunition is carried over, not refilled like hull and shield.
    EXPECT_EQ(c->ammo[0], 18.0f);
    EXPECT_EQ(c->minAmmo[0], 2.0f);
    EXPECT_EQ(c->ammoRate[0], 1.0f);
    EXPECT_EQ(c->invincibleTime, 1.5f);
    EXPECT_TRUE(c->deflecting);
}
