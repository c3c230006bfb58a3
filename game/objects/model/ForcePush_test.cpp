// The area push: who is in the cone, the fall-off with distance, the area an object presents,
// static objects, damage of 0, and a push centred on an object.
#include "game/objects/model/ForcePush.h"

#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsWorld_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace physicstest;

namespace {

// A unit's physics that records the hits it is told about.
class HitRecorder : public Physics {
public:
    explicit HitRecorder(KedoObject* owner) : Physics(owner, KedoRigidBodyDesc{1.0f}, gGameObjectClass) {
        SetFlags(kActive | kDynamic | kCollidable | kPushable);
    }
    void ApplyHit(const KedoVector3&, const KedoVector3&, float amount) override { hits.push_back(amount); }
    std::vector<float> hits;
};

constexpr float kHalfSpace = std::numbers::pi_v<float> / 2.0f;
constexpr float kEverywhere = std::numbers::pi_v<float>;
const KedoVector3 kOrigin(0.0f, 0.0f, 0.0f);
const KedoVector3 kAlongZ(0.0f, 0.0f, 1.0f);

class ForcePushTest : public PhysicsWorldTest {
protected:
    // A box of half-size 1 (unit mass inverse) with 100 hull and no shield.
    GameObject* Unit(const char* name, const KedoVector3& position) {
        GameObject* o = Add(name, position);
        GiveStatus(o, 100.0f);
        return o;
    }
    static KedoVector3 Velocity(const KedoObject* o) { return o->GetTransform()->GetVelocity(); }
    static float Hull(const KedoObject* o) { return StatusData::Get(o)->hull; }
};

} // namespace

TEST_F(ForcePushTest, AHalfSpaceTakesWhatIsInFrontOnly) {
    GameObject* front = Unit("front", {0.0f, 0.0f, 5.0f});
    GameObject* edge = Unit("edge", {5.0f, 0.0f, 0.0f}); // exactly on the cone's edge: inside
    GameObject* behind = Unit("behind", {0.0f, 0.0f, -5.0f});
    ForcePush(nullptr, kOrigin, kAlongZ, 20.0f, kHalfSpace, 10.0f, 1.0f, 0.0f);
    // f = 1 - 5/20 = 0.75; a unit box shows 4 square units to the push; the mass inverse is 1.
    ExpectVector(Velocity(front), {0.0f, 0.0f, 3.0f});
    ExpectVector(Velocity(edge), {3.0f, 0.0f, 0.0f});
    ExpectVector(Velocity(behind), {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(Hull(front), 92.5f);
    EXPECT_FLOAT_EQ(Hull(edge), 92.5f);
    EXPECT_FLOAT_EQ(Hull(behind), 100.0f);
}

TEST_F(ForcePushTest, PushAndDamageFallOffWithDistance) {
    struct Case {
        float distance, falloff;
    } cases[] = {{2.0f, 0.9f}, {10.0f, 0.5f}, {15.0f, 0.25f}, {20.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        GameObject* o = Unit("target", {0.0f, 0.0f, c.distance});
        ForcePush(nullptr, kOrigin, kAlongZ, 20.0f, kHalfSpace, 40.0f, 2.0f, 0.0f);
        ExpectVector(Velocity(o), {0.0f, 0.0f, 4.0f * 2.0f * c.falloff});
        EXPECT_FLOAT_EQ(Hull(o), 100.0f - 40.0f * c.falloff);
        manager->RemoveAll();
    }
}

TEST_F(ForcePushTest, ACornerOfTheSearchSquareBeyondTheRangeIsLeftAlone) {
    // Inside the square the range query searches, but 25.5 units from the centre of a push of 20.
    GameObject* corner = Unit("corner", {18.0f, 0.0f, 18.0f});
    ForcePush(nullptr, kOrigin, kAlongZ, 20.0f, kHalfSpace, 40.0f, 2.0f, 0.0f);
    ExpectVector(Velocity(corner), {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(Hull(corner), 100.0f);
}

TEST_F(ForcePushTest, ABroadSideFacingThePushMovesFasterThanANarrowEnd) {
    // Two long boxes (half-sizes 0.5 x 0.5 x 3), both along z, at the same distance: the push meets
    // one end-on and the other side-on.
    GameObject* endOn = Add("endOn", {0.0f, 0.0f, 10.0f});
    GameObject* sideOn = Add("sideOn", {10.0f, 0.0f, 0.0f});
    for (GameObject* o : {endOn, sideOn}) o->SetDimensions(KedoVector4(0.5f, 0.5f, 3.0f, 3.1f));
    ForcePush(nullptr, kOrigin, kAlongZ, 20.0f, kEverywhere, 0.0f, 1.0f, 0.0f);
    // Areas 4xy = 1 and 4yz = 6, each times f = 0.5.
    ExpectVector(Velocity(endOn), {0.0f, 0.0f, 0.5f});
    ExpectVector(Velocity(sideOn), {3.0f, 0.0f, 0.0f});
}

TEST_F(ForcePushTest, StaticObjectsAreHurtButNotPushed) {
    const uint32_t all = KedoTransform::kActive | KedoTransform::kDynamic | KedoTransform::kCollidable |
                         KedoTransform::kPushable;
    for (uint32_t cleared : {KedoTransform::kActive, KedoTransform::kPushable}) {
        GameObject* o = Unit("static", {0.0f, 0.0f, 10.0f});
        o->GetTransform()->SetFlags(all & ~cleared);
        ForcePush(nullptr, kOrigin, kAlongZ, 20.0f, kHalfSpace, 10.0f, 5.0f, 0.0f);
        ExpectVector(Velocity(o), {0.0f, 0.0f, 0.0f});
        EXPECT_FLOAT_EQ(Hull(o), 95.0f);
        manager->RemoveAll();
    }
}

TEST_F(ForcePushTest, DamageOfZeroStillReportsTheHitToEveryUnitButTheSource) {
    GameObject* units[3];
    HitRecorder* recorders[3];
    const KedoVector3 places[3] = {{0.0f, 0.0f, 4.0f}, {2.0f, 0.0f, 8.0f}, {-3.0f, 0.0f, 6.0f}};
    for (int i = 0; i < 3; ++i) {
        units[i] = Make("unit", places[i]);
        recorders[i] = new (true) HitRecorder(units[i]);
        units[i]->AttachTransform(recorders[i]);
        recorders[i]->Release();
        GiveStatus(units[i], 50.0f);
        ASSERT_TRUE(manager->Add(units[i]));
    }
    GameObject* bare = Add("bare", {0.0f, 0.0f, 3.0f}); // no status data: pushed, never hit
    ForcePush(units[2], kOrigin, kAlongZ, 20.0f, kHalfSpace, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(recorders[0]->hits, std::vector<float>{0.0f});
    EXPECT_EQ(recorders[1]->hits, std::vector<float>{0.0f});
    EXPECT_TRUE(recorders[2]->hits.empty()); // the source is left out
    EXPECT_EQ(Hull(units[0]), 50.0f);
    EXPECT_EQ(StatusData::Get(bare), nullptr);
}

TEST_F(ForcePushTest, APushCentredOnAnObjectShovesItAlongTheAxis) {
    GameObject* o = Unit("centre", {0.0f, 0.0f, 0.0f});
    const KedoVector3 axis(0.6f, 0.0f, 0.8f);
    ForcePush(nullptr, kOrigin, axis, 10.0f, kHalfSpace, 10.0f, 1.0f, 0.0f);
    // Full strength (f = 1) along the axis; the unit box shows 4 |0.6| + 4 |0.8| = 5.6 square units.
    const KedoVector3 v = Velocity(o);
    ExpectVector(v, axis * 5.6f);
    EXPECT_FLOAT_EQ(Hull(o), 90.0f);
}
