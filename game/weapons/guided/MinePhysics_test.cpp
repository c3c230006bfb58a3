// Mines: the choice of target, the hover over the ground, the two trigger modes and contacts.
#include "game/weapons/guided/MinePhysics.h"

#include "engine/scene/collision/KedoCollision.h"
#include "game/ai/AiData.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/weapons/WeaponsFixture_test.h"
#include "game/weapons/guided/MineClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Keeps a reference to each object a test creates in mHeld and gives them back in TearDown. Tests
// that rebuild their scene for each case release the objects themselves, and must clear the list
// too, or TearDown would release the same objects twice.
class MineTest : public WeaponsTest {
protected:
    void TearDown() override {
        for (GameObject* o : mHeld) o->Release();
        mHeld.clear();
        WeaponsTest::TearDown();
    }
    // The keys land in the [Physics] section until they open one of their own, as the "[Status]"
    // keys further down do, so physics keys have to come first.
    static MineClass* Mine(const std::string& keys, const char* name = "mine_a") {
        return KedoCast<MineClass>(classtest::MakeClass(
            name, "[GameObjectClass]\nclassLabel = \"mine\"\n[Physics]\n" + keys, gMine));
    }
    // A mine of team 1 at the point, upright.
    MinePhysics* Lay(MineClass* cls, const KedoVector3& at) {
        GameObject* mine = Build(cls, at, 1, 0);
        if (!mine) return nullptr;
        mHeld.push_back(mine);
        return KedoCast<MinePhysics>(mine->GetTransform());
    }
    // A flat slab of ground whose top is at height 0.
    void Ground() {
        auto* o = new (true) GameObject(nullptr);
        // A centre at -1 and a half height of 1 put the top at 0. The radius of 141 is about the
        // half diagonal, the root of 100 * 100 + 1 + 100 * 100.
        o->SetPosition({0.0f, -1.0f, 0.0f});
        o->SetDimensions(KedoVector4(100.0f, 1.0f, 100.0f, 141.0f));
        auto* body = new (true) KedoRigidBody(o, KedoRigidBodyDesc{1.0f});
        body->SetFlags(KedoTransform::kActive | KedoTransform::kCollidable);
        o->AttachTransform(body);
        body->Release();
        auto* shape = new (true) KedoSphereCollision(o);
        KedoSphere sphere;
        sphere.size = KedoVector3(100.0f, 1.0f, 100.0f);
        sphere.radius = 141.0f;
        shape->SetSphere(sphere);
        o->AttachCollision(shape);
        shape->Release();
        // The mine looks for the ground with a ray through PhysicsManager, so the slab has to be
        // registered there.
        EXPECT_TRUE(PhysicsManager::Get()->Add(o));
        mHeld.push_back(o);
    }
    // A unit with status data (100 hull, no shield) standing at the point.
    GameObject* Unit(int team, const KedoVector3& at, int player = -1) {
        CraftClass* cls = Craft("[Status]\nmaxHull = 100\n", "mine_victim");
        // The last number grows with the list, so units held together differ from each other and
        // from the mine's 0.
        GameObject* unit = cls ? Build(cls, at, team, 40 + unsigned(mHeld.size())) : nullptr;
        if (!unit) return nullptr;
        unit->SetPlayerIndex(player);
        mHeld.push_back(unit);
        return unit;
    }
    // A plain object of a team at the point, driven by a player or not.
    GameObject* Candidate(int team, const KedoVector3& at, int player) {
        // Not registered with PhysicsManager here, because ChooseTarget takes its candidates as a
        // list and needs no scan.
        auto* o = new (true) GameObject(nullptr);
        o->SetTeam(team);
        o->SetPlayerIndex(player);
        o->SetPosition(at);
        mHeld.push_back(o);
        return o;
    }
    std::vector<GameObject*> mHeld;
};

// Feeds ChooseTarget lists made by hand, so the order of the entries, on which the result depends,
// is set by the case.
TEST_F(MineTest, APlayersEnemyComesFirstThenTheNearestEnemyInRange) {
    struct Entry {
        int team;
        int player; // -1 for a computer-driven object
        float distance;
    };
    // A range of 30 gives a limit of 900. A computer enemy at 30 also gives 900, which is not
    // below it, while the first player's enemy skips that comparison and is taken. A second
    // player's enemy has to be nearer than the first: 900 against 100 loses.
    struct Case {
        const char* what;
        std::vector<Entry> listed;
        int chosen; // index in the list, -1 for none
    } cases[] = {
        {"a player's enemy at 20 beats a computer enemy at 5", {{2, -1, 5.0f}, {2, 0, 20.0f}}, 1},
        {"a computer enemy at 3 after the player's replaces it", {{2, 0, 20.0f}, {2, -1, 3.0f}}, 1},
        {"the nearer of two computer enemies", {{2, -1, 5.0f}, {2, -1, 3.0f}}, 1},
        {"friends and neutrals are passed over", {{1, -1, 1.0f}, {0, -1, 2.0f}, {2, -1, 9.0f}}, 2},
        {"a computer enemy exactly at the scan range", {{2, -1, 30.0f}}, -1},
        {"the first player's enemy exactly at the scan range", {{2, 0, 30.0f}}, 0},
        {"a second player's enemy at the range after the first", {{2, 0, 10.0f}, {2, 1, 30.0f}}, 0},
        {"a player's enemy at the range beats a nearer computer enemy", {{2, -1, 5.0f}, {2, 0, 30.0f}}, 1},
        {"no enemy", {{1, 0, 4.0f}}, -1},
    };
    // The mine lies at the origin, so the distance of an entry is simply its x coordinate.
    MinePhysics* mine = Lay(Mine("scanRange = 30\n"), {0.0f, 0.0f, 0.0f});
    ASSERT_NE(mine, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<KedoObject*> listed;
        for (const Entry& e : c.listed)
            listed.push_back(Candidate(e.team, {e.distance, 0.0f, 0.0f}, e.player));
        // Candidates of earlier cases are still in mHeld but not in this list, so they cannot be
        // chosen.
        GameObject* chosen = mine->ChooseTarget(listed.data(), int(listed.size()));
        EXPECT_EQ(chosen, c.chosen < 0 ? nullptr : listed[size_t(c.chosen)]);
    }
}

// Checks one step from rest against hand-worked values. At 1 the lift is 10 * (2 - 1) + 9.8 =
// 19.8, which leaves 10 after gravity. At 4 half the lift is left, and 0.5 * (10 * (2 - 4) + 9.8)
// = -5.1 is dropped, so gravity acts alone.
TEST_F(MineTest, HoversAtItsSetAltitudeAndFallsAboveItsMaximum) {
    struct Case {
        const char* what;
        bool ground;
        float setAltitude, maxAltitude;
        float height;   // of the mine over the ground
        float accelY;   // after one step
        float fraction; // of the altitude band
    } cases[] = {
        {"no ground within reach", false, 2.0f, 6.0f, 10.0f, -9.8f, 1.0f},
        {"at the set altitude the lift equals gravity", true, 2.0f, 6.0f, 2.0f, 0.0f, 0.0f},
        {"below it the spring pushes up", true, 2.0f, 6.0f, 1.0f, 10.0f, 0.0f},
        {"half-way up the spring pulls more than the lift holds", true, 2.0f, 6.0f, 4.0f, -9.8f, 0.5f},
        // Without a band the lift ends at the set altitude, and nothing divides by 0.
        {"equal altitudes, at them", true, 2.0f, 2.0f, 2.0f, -9.8f, 1.0f},
        {"equal altitudes, below them", true, 2.0f, 2.0f, 1.0f, 10.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ground) Ground();
        MineClass* cls =
            Mine("gravityScale = 1\naccelSpring = 10\naccelDamp = 3\nsetAltitude = " +
                 std::to_string(c.setAltitude) + "\nmaxAltitude = " + std::to_string(c.maxAltitude) + "\n");
        ASSERT_NE(cls, nullptr);
        MinePhysics* mine = Lay(cls, {0.0f, c.height, 0.0f});
        ASSERT_NE(mine, nullptr);
        mine->ApplyDynamics(kStep);
        EXPECT_NEAR(mine->GetAcceleration().y, c.accelY, 0.05f);
        // No scan range is set, so there is no target and nothing may pull the mine sideways.
        EXPECT_NEAR(mine->GetAcceleration().x, 0.0f, 1e-4f);
        EXPECT_NEAR(mine->GetAltitudeFraction(), c.fraction, 0.01f);
        // The slab has to go as well, or the next case would start with two. Flushing the classes
        // lets "mine_a" be made again with other keys.
        for (GameObject* o : mHeld) o->Release();
        mHeld.clear();
        classtest::FlushClasses();
    }
}

TEST_F(MineTest, DriftsOverTheGroundTowardsItsTargetAtItsThrust) {
    Ground();
    // Without a spring the lift at the set altitude just equals gravity, so any vertical
    // acceleration found below would come from the drift.
    MinePhysics* mine =
        Lay(Mine("gravityScale = 1\nsetAltitude = 2\nmaxAltitude = 6\nscanRange = 100\nvelocForward = 8\n"
                 "accelThrust = 4\n"),
            {0.0f, 2.0f, 0.0f});
    ASSERT_NE(mine, nullptr);
    // Up and ahead: only the level part of the way counts.
    ASSERT_NE(Unit(2, {30.0f, 40.0f, 40.0f}), nullptr);
    mine->ApplyDynamics(kStep);
    ASSERT_NE(mine->GetTarget(), nullptr);
    const KedoVector3 a = mine->GetAcceleration();
    // The way to the target is (30, 38, 40), so the wanted velocity is about (3.8, 0, 5.1).
    // Reaching it in a sixtieth of a second would take far more than the thrust of 4, so the
    // change is cut to a length of 4 along the level direction, 0.6 by 0.8.
    EXPECT_NEAR(a.x, 4.0f * 0.6f, 1e-3f);
    EXPECT_NEAR(a.z, 4.0f * 0.8f, 1e-3f);
    EXPECT_NEAR(a.y, 0.0f, 0.05f);
}

// A target at 9 is inside the range of 10, as 81 is below 100. In the closest approach mode the
// sign of distance times relative speed decides: 9 * -5 and 9 * 0 hold the mine back, 9 * 5 sets
// it off. The friend is not chosen as a target, so its distance does not count.
TEST_F(MineTest, TheTriggerGoesOffInsideItsRangeOrAtTheClosestApproach) {
    struct Case {
        const char* what;
        int closest;
        int team;
        float distance, speed; // of the target along +x
        bool goesOff;
    } cases[] = {
        {"inside the range", 0, 2, 9.0f, 0.0f, true},
        {"outside it", 0, 2, 11.0f, 0.0f, false},
        {"closest approach, still closing", 1, 2, 9.0f, -5.0f, false},
        {"closest approach, standing", 1, 2, 9.0f, 0.0f, false},
        {"closest approach, moving away", 1, 2, 9.0f, 5.0f, true},
        {"a friend inside the range", 0, 1, 2.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made first, so that the name exists when the mine's class resolves it.
        GameObjectClass* blast = classtest::MakeClass("mine_blast", "[GameObjectClass]\n");
        ASSERT_NE(blast, nullptr);
        MineClass* cls = Mine("scanRange = 50\ntriggerRange = 10\ndetonateClass = \"mine_blast\"\n"
                              "triggerClosest = " +
                              std::to_string(c.closest) + "\n");
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->detonateClass, blast);
        MinePhysics* mine = Lay(cls, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(mine, nullptr);
        GameObject* unit = Unit(c.team, {c.distance, 0.0f, 0.0f});
        ASSERT_NE(unit, nullptr);
        // Only the mine is stepped, so this velocity enters the trigger's test while the distance
        // stays that of the case.
        unit->GetTransform()->SetVelocity({c.speed, 0.0f, 0.0f});
        // The reference in mHeld keeps this object readable after the mine has gone off.
        KedoObject* body = mine->GetOwner();
        mine->ApplyDynamics(kStep);
        EXPECT_EQ(mine->IsTriggered(), c.goesOff);
        EXPECT_EQ(body->IsLive(), !c.goesOff);
        for (GameObject* o : mHeld) o->Release();
        mHeld.clear();
        classtest::FlushClasses();
    }
}

// Calls the contact directly with no scan or step before it, so the trigger plays no part in the
// result.
TEST_F(MineTest, OnlyAnEnemyWithStatusSetsItOffByTouch) {
    struct Case {
        const char* what;
        int team;
        bool status;
        bool goesOff;
    } cases[] = {
        {"an enemy unit", 2, true, true},
        {"a friendly unit", 1, true, false},
        {"a neutral unit", 0, true, false},
        {"an enemy without status data", 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MinePhysics* mine = Lay(Mine("damageValue = 30\n"), {0.0f, 0.0f, 0.0f});
        ASSERT_NE(mine, nullptr);
        GameObject* other = Unit(c.team, {1.0f, 0.0f, 0.0f});
        ASSERT_NE(other, nullptr);
        // StatusData::Get then finds nothing, and the callback returns before it deals damage or
        // detonates.
        if (!c.status) other->RemoveUserData(StatusData::kUserDataId);
        KedoObject* body = mine->GetOwner();
        mine->CollisionCallBack(other->GetTransform(), 1.0f, KedoVector3(), KedoVector3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(body->IsLive(), !c.goesOff);
        if (c.status) {
            // The damage of 30 comes off once, 100 - 30 = 70, so the ApplyHit call with the same
            // figure must not cost hull as well.
            EXPECT_EQ(StatusData::Get(other)->GetHull(), c.goesOff ? 70.0f : 100.0f);
        }
        for (GameObject* o : mHeld) o->Release();
        mHeld.clear();
        classtest::FlushClasses();
    }
}

// Follows the settings from the class text to the built object: status, AI and destruction data
// and the collision shape.
TEST_F(MineTest, TheClassEquipsItsTemplateLikeAUnit) {
    MineClass* cls = Mine("collisionSize = 0 0 0 1.5\ndetonateClass = \"no_such_class\"\n"
                          "[Status]\nmaxHull = 30\nmaxShield = 5\nimpact = 9\n");
    ASSERT_NE(cls, nullptr);
    // An unknown name leaves the pointer null, and the class is still made.
    EXPECT_EQ(cls->detonateClass, nullptr);
    EXPECT_EQ(cls->statusDesc.maxHull, 30.0f);
    EXPECT_EQ(cls->statusDesc.maxShield, 5.0f);
    EXPECT_EQ(cls->statusDesc.impact, 0.0f); // a mine does not read the impact keys
    EXPECT_EQ(cls->GetCategory(), 7);
    GameObject* mine = Build(cls, {0.0f, 0.0f, 0.0f}, 1, 0);
    ASSERT_NE(mine, nullptr);
    mHeld.push_back(mine);
    ASSERT_NE(StatusData::Get(mine), nullptr);
    EXPECT_EQ(StatusData::Get(mine)->GetHull(), 30.0f);
    EXPECT_NE(mine->GetUserData(Rv_AiData::kUserDataId), nullptr);
    EXPECT_NE(DestructionData::Get(mine), nullptr);
    const KedoCollision* shape = mine->GetCollision();
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(KedoCast<KedoSphereCollision>(shape), nullptr);
    // The fourth value of collisionSize becomes the radius of the sphere.
    EXPECT_EQ(shape->GetSphere().radius, 1.5f);
}

TEST_F(MineTest, AMineAskedForAnAnimatedDeathBreaksUpTheOrdinaryWay) {
    // Only craft have death animations to play.
    MineClass* cls = Mine("animatedDeath = 100\n[Status]\nmaxHull = 10\n");
    ASSERT_NE(cls, nullptr);
    GameObject* mine = Build(cls, {0.0f, 0.0f, 0.0f}, 1, 0);
    ASSERT_NE(mine, nullptr);
    mHeld.push_back(mine);
    DestructionData* destruction = DestructionData::Get(mine);
    ASSERT_NE(destruction, nullptr);
    // The file gives a percentage, so 100 is stored as 1.
    EXPECT_EQ(destruction->animatedChance, 1.0f); // certain
    // Far beyond the hull of 10. The mine must stop being live at once, with no animation to hold
    // it back.
    StatusData::Get(mine)->ApplyDamage(1000.0f);
    EXPECT_TRUE(StatusData::Get(mine)->IsExploded());
    EXPECT_FALSE(mine->IsLive());
}

} // namespace
