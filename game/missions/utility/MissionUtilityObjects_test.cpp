// Creating, moving and removing objects through the script API.
#include "game/missions/utility/MissionUtility.h"

#include "game/missions/MissionWorld_test.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace missiontest;

namespace {

// Creates, moves and removes objects through MissionUtility, then compares the handles, positions
// and physics state that result with values worked out separately. Each test works in the world
// that MissionWorldTest sets up, gets integer handles back and turns them into objects with
// Object(h). Expected positions come from Placed, which undoes the mesh's reference node offset,
// and from Ground, which casts a ray through the physics world, so Ground sees just what was made
// before it is called.
class CreateTest : public MissionWorldTest {
protected:
    // Where the class's objects are put so that their reference node (the mesh's last child) lands
    // at p, turned by q.
    static KedoVector3 Placed(const char* config, const KedoVector3& p, const KedoQuaternion& q = {}) {
        // The matrix starts as the wanted world place of the reference node and is turned into the
        // place of the object itself below.
        KedoMatrix m(q, p);
        // The class must exist, since the result of Find is used unchecked; a class without a mesh
        // is allowed and leaves p as it is.
        const KedoObject* mesh = GameObjectClass::Find(config)->GetMesh();
        KedoBaseNode* node = mesh ? mesh->GetChildNode() : nullptr;
        while (node && node->GetSiblingNode()) node = node->GetSiblingNode();
        // Rows are axes here, so the node's world matrix is its own matrix times the object's, and
        // the inverse goes on the left. With an unturned node at (0, 0, 2) and p = (10, 0, 20),
        // the object belongs at (10, 0, 18).
        if (node) m = static_cast<KedoObject*>(node)->GetObjectMatrix().Inverse() * m;
        return KedoVector3(m.position.x, m.position.y, m.position.z);
    }
    // The height where a ray down from p meets something, or p's own height.
    static float Ground(const KedoVector3& p) {
        KedoObject* hit = nullptr;
        KedoVector3 normal(0, 0, 0);
        // The result is the fraction of the 1024 unit ray that was travelled: from y = 30, a
        // fraction of 0.025 means 25.6 units down, a ground height of 4.4. A value of 1 or more
        // means nothing was met.
        const float t = PhysicsManager::Get()->RayHit(nullptr, &hit, p, {p.x, p.y - 1024.0f, p.z}, normal);
        return t < 1.0f ? p.y - 1024.0f * t : p.y;
    }
    static void ExpectNear(const Vector& v, const KedoVector3& expected) {
        EXPECT_NEAR(v.x, expected.x, 1e-3f);
        EXPECT_NEAR(v.y, expected.y, 1e-3f);
        EXPECT_NEAR(v.z, expected.z, 1e-3f);
    }
};

// The cases show that mode -1 gives different results by class (soldier dropped, drone not), while
// 1 drops the drone and 0 leaves the soldier at its height.
TEST_F(CreateTest, DropModesSetObjectsOnTheGround) {
    struct Case {
        const char* config;
        int drop;
        bool dropped;
        float heightOffset;
    };
    const Case cases[] = {
        {"soldier", -1, true, PersonClass::kHeightOffset},
        {"drone", -1, false, 0.0f},
        {"drone", 1, true, 0.0f},
        {"soldier", 0, false, 0.0f},
    };
    // Each case gets its own crate 40 units further on, so objects from earlier cases do not stand
    // under the next ray.
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " " + std::to_string(c.drop));
        Unit("crate", {x, 0.0f, 0.0f});
        const KedoVector3 at = Placed(c.config, {x, 30.0f, 0.0f});
        // The ground has to be measured before the object is created, or the ray could meet the
        // new object instead of the crate.
        const float ground = Ground(at);
        ASSERT_LT(ground, at.y); // the crate is below
        const int h = MissionUtility::CreateObjectInternal(c.config, KedoQuaternion(), {x, 30.0f, 0.0f}, "",
                                                           1, -1, -1, c.drop);
        ASSERT_NE(h, 0);
        // A dropped object's origin ends up its mesh's y dimension above the ground: ground 2 and
        // dimension 1.5 give 3.5, plus the class's height offset.
        const float dims = GameObjectClass::Find(c.config)->GetMesh()->GetDimensions().y;
        const float expected = c.dropped ? ground + dims + c.heightOffset : at.y;
        EXPECT_NEAR(MissionUtility::GetPosition(h).y, expected, 1e-3f);
        x += 40.0f;
    }
}

// Both points ask for a drop with mode 1. The first is 2000 units above the crate and the second
// has no crate under it, so each object must stay where Placed puts it.
TEST_F(CreateTest, FarAboveOrOverNothingKeepsTheHeight) {
    Unit("crate", {0.0f, 0.0f, 0.0f});
    for (const KedoVector3& p : {KedoVector3(0.0f, 2000.0f, 0.0f), KedoVector3(500.0f, 30.0f, 500.0f)}) {
        const int h = MissionUtility::CreateObjectInternal("tank", KedoQuaternion(), p, "", 1, -1, -1, 1);
        ExpectNear(MissionUtility::GetPosition(h), Placed("tank", p));
    }
}

TEST_F(CreateTest, PathPointsAndSequenceNumbers) {
    // The arguments are x, y, z, w. A w of 0 is the cosine of half the angle, which makes the turn
    // 180 degrees.
    const KedoQuaternion turn(0.0f, 1.0f, 0.0f, 0.0f); // half a turn about y
    Paths(PathFileWriter(6, 1).Path("drop", 2).Point(10, 0, 20).Point(30, 0, 40, 1, 0, turn.x, turn.y, turn.z,
                                                                      turn.w));
    // The path has points 0 and 1, so index 2 is the first one past the end. An unknown path or
    // class gives handle 0 in the same way.
    EXPECT_EQ(MissionUtility::CreateObjectWithRotation("tank", "drop", 2, "", 1, -1, 0), 0);
    EXPECT_EQ(MissionUtility::CreateObjectWithRotation("tank", "nosuchpath", 0, "", 1, -1, 0), 0);
    EXPECT_EQ(MissionUtility::CreateObject("nosuchclass", "drop", "", 1, -1, 0), 0);
    // Index -1 is accepted, unlike 2, and stands for the first point, as the position check
    // against (10, 0, 20) shows.
    const int first = MissionUtility::CreateObjectWithRotation("tank", "drop", -1, "", 1, -1, 0);
    const int second = MissionUtility::CreateObjectWithRotation("tank", "drop", 1, "", 1, -1, 0);
    ASSERT_NE(first, 0);
    // Handles are handed out in sequence, so nothing else may be created between these two calls.
    EXPECT_EQ(second, first + 1);
    ExpectNear(MissionUtility::GetPosition(first), Placed("tank", {10, 0, 20}));
    ExpectNear(MissionUtility::GetPosition(second), Placed("tank", {30, 0, 40}, turn));
    // The Quat form takes w first.
    const int third =
        MissionUtility::CreateObject("tank", "drop", 1, "", 1, -1, Quat{0.0f, 0.0f, 1.0f, 0.0f}, 0);
    ExpectNear(MissionUtility::GetPosition(third), Placed("tank", {30, 0, 40}, turn));
}

// The turn is given as y = -1 here and as y = 1 in the test above. A quaternion and its negative
// describe the same rotation, so both are half turns.
TEST_F(CreateTest, AHalfTurnQuatFacesTheOtherWay) {
    const int ahead = MissionUtility::CreateObject("tank", Vector(0, 0, 0), "", 1, -1, Quat(), 0);
    const int back = MissionUtility::CreateObject("tank", Vector(10, 0, 0), "", 1, -1, Quat(0, 0, -1, 0), 0);
    const Matrix a = MissionUtility::GetLocation(ahead);
    const Matrix b = MissionUtility::GetLocation(back);
    // Rows 0 to 2 are the side, up and forward axes: side and forward reversed, up kept.
    EXPECT_NEAR(a.m[0], 1.0f, 1e-4f);
    EXPECT_NEAR(a.m[10], 1.0f, 1e-4f);
    // Each row takes four floats, so the axes start at indices 0, 4 and 8 and their x, y, z
    // follow.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.m[i], -a.m[i], 1e-4f) << i;
        EXPECT_NEAR(b.m[4 + i], a.m[4 + i], 1e-4f) << i;
        EXPECT_NEAR(b.m[8 + i], -a.m[8 + i], 1e-4f) << i;
    }
}

TEST_F(CreateTest, AtAPartOrTheObjectItself) {
    const int carrier = Unit("tank", {5.0f, 0.0f, 7.0f});
    // An unknown part falls back to the carrier's own place, whereas an unknown object, as in the
    // 99999 call, creates nothing.
    const int atMissing = MissionUtility::CreateObject("tank", carrier, "nosuchpart", "", 1, -1, 0);
    ExpectNear(MissionUtility::GetPosition(atMissing), Placed("tank", {5.0f, 0.0f, 7.0f}));
    EXPECT_EQ(MissionUtility::CreateObject("tank", 99999, "nosuchpart", "", 1, -1, 0), 0);
    // The snap form rides on what it was made at.
    const int rider = MissionUtility::CreateObjectSnap("tank", carrier, nullptr, "", 1, -1);
    ASSERT_NE(rider, 0);
    EXPECT_TRUE(PhysicsManager::Get()->Contains(Object(rider)));
}

// Placed is not used for the expected position, because without a mesh there is no reference node
// to correct for. Drop mode 1 is passed on purpose, to show that y stays 2.
TEST_F(CreateTest, AClassWithoutAMeshIsPlacedAsGiven) {
    const int h =
        MissionUtility::CreateObjectInternal("ghost", KedoQuaternion(), {1.0f, 2.0f, 3.0f}, "", 1, -1, -1, 1);
    // Nothing to stand on the ground: the object is made and stands exactly where it was asked.
    ASSERT_NE(h, 0);
    ASSERT_NE(Object(h), nullptr);
    ExpectNear(MissionUtility::GetPosition(h), {1.0f, 2.0f, 3.0f});
}

TEST_F(CreateTest, MovingCanStopTheUnit) {
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        const int h = Unit("tank");
        Physics* physics = Object(h)->GetPhysics();
        // Both speeds start out nonzero, so a zero after the move can come only from the stop
        // argument.
        physics->SetVelocity({1.0f, 2.0f, 3.0f});
        physics->SetOmega({0.5f, 0.0f, 0.0f});
        MissionUtility::MoveObject(h, Vector{40.0f, 1.0f, 2.0f}, stop);
        ExpectNear(MissionUtility::GetPosition(h), Placed("tank", {40.0f, 1.0f, 2.0f}));
        EXPECT_EQ(physics->GetVelocity().y, stop ? 0.0f : 2.0f);
        EXPECT_EQ(physics->GetOmega().x, stop ? 0.0f : 0.5f);
    }
    MissionUtility::MoveObject(99999, Vector{1.0f, 1.0f, 1.0f}, true); // nothing to move
}

TEST_F(CreateTest, PlayerSlots) {
    const int h = Unit("tank");
    const int other = Unit("tank", {10, 0, 0});
    // Valid slots are 0 to 3, which makes 4 the first bad one past the end. A bad slot must leave
    // all four empty.
    for (int bad : {-1, 4, 100}) MissionUtility::SetAsPlayer(h, bad);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(gameSimWorld->GetPlayer(slot), nullptr);
    MissionUtility::SetAsPlayer(h, 1);
    EXPECT_EQ(gameSimWorld->GetPlayer(1), Object(h));
    EXPECT_EQ(Object(h)->GetPlayerIndex(), 1);
    MissionUtility::SetAsPlayer(h, 1); // already there: nothing changes
    EXPECT_EQ(Object(h)->GetPlayerIndex(), 1);
    // The previous unit's class names no controller: it keeps its own and is no player's.
    MissionUtility::SetAsPlayer(other, 1);
    EXPECT_EQ(gameSimWorld->GetPlayer(1), Object(other));
    EXPECT_EQ(Object(h)->GetPlayerIndex(), -1);
}

// The hierarchy is two levels deep to show that removal reaches the whole tree and not just direct
// children.
TEST_F(CreateTest, RemovingAUnitKillsWhatItCarries) {
    const int h = Unit("tank");
    auto* cargo = new (true) KedoObject("cargo");
    cargo->Attach(Object(h));
    auto* deeper = new (true) KedoObject("deeper");
    deeper->Attach(cargo);
    MissionUtility::RemoveObject(h);
    EXPECT_FALSE(cargo->IsLive());
    EXPECT_FALSE(deeper->IsLive());
    EXPECT_TRUE(MissionUtility::IsDestroyed(h));
    // The test's own references keep both objects readable after the removal, so they are given
    // back only after the checks.
    cargo->Release();
    deeper->Release();
}

TEST_F(CreateTest, EvictingAClass) {
    MissionUtility::EvictConfig("soldier"); // a class file, but not loaded: nothing
    // Evicting must not load the class as a side effect. This holds only while no soldier has been
    // created, which is why the units are made afterwards.
    EXPECT_EQ(ClassLoader::GetLoader()->FindItem(int(CalcStrCRC("soldier", 0))), nullptr);
    const int a = Unit("tank");
    const int b = Unit("soldier");
    MissionUtility::EvictConfig("tank");
    // Evicting a class destroys its living units along with the loader's entry, while units of
    // other classes stay.
    EXPECT_TRUE(MissionUtility::IsDestroyed(a));
    EXPECT_FALSE(MissionUtility::IsDestroyed(b));
    EXPECT_EQ(ClassLoader::GetLoader()->FindItem(int(CalcStrCRC("tank", 0))), nullptr);
}

} // namespace
