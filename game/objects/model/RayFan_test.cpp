// Rays from one origin answered from one gathering: every answer must be RayHit's own, and every
// answer to whether an object is the one met first must agree with it.
#include "game/objects/model/RayFan.h"

#include "game/objects/model/PhysicsWorld_test.h"

#include <gtest/gtest.h>

using namespace physicstest;

namespace {

class RayFanTest : public PhysicsWorldTest {
protected:
    // The fan's answer and RayHit's, with outputs that start alike; whether something was hit.
    bool ExpectSameAnswer(RayFan& fan, const KedoObject* ignore, const KedoVector3& origin,
                          const KedoVector3& end) {
        SCOPED_TRACE(testing::Message() << "to " << end.x << ", " << end.y << ", " << end.z);
        KedoObject* fanHit = objects.front();
        KedoObject* rayHit = objects.front();
        KedoVector3 fanNormal(9, 9, 9), rayNormal(9, 9, 9);
        const float f = fan.RayHit(&fanHit, end, fanNormal);
        const float r = manager->RayHit(ignore, &rayHit, origin, end, rayNormal);
        EXPECT_EQ(f, r);
        EXPECT_EQ(fanHit, rayHit);
        EXPECT_EQ(fanNormal.x, rayNormal.x);
        EXPECT_EQ(fanNormal.y, rayNormal.y);
        EXPECT_EQ(fanNormal.z, rayNormal.z);
        // Whether a given object is the one met first, for every object: the one met, those it
        // hides, those nearer or farther along the ray and those off it.
        for (const KedoObject* target : objects) {
            SCOPED_TRACE(testing::Message() << "target " << target);
            EXPECT_EQ(fan.FirstHitIs(target, end), r < 1.0f && rayHit == target);
        }
        EXPECT_FALSE(fan.FirstHitIs(nullptr, end));
        return r < 1.0f;
    }
};

} // namespace

// A crowd around the origin, across the corner where four of the finest cells meet, with objects of
// every kind a ray treats apart: small and tall boxes, turned ones and ones whose box sits off their
// centre, shapeless ones (met where the segment starts), one that is no recipient, one large enough
// to be filed on a coarse level, one that the rays ignore, and one straight above the origin.
TEST_F(RayFanTest, AnswersEveryRayAsRayHitDoes) {
    const KedoVector3 origin(0.3f, 0.5f, -0.2f);
    GameObject* ignored = Add("weapon", origin);
    for (int i = 0; i < 144; ++i) {
        const KedoVector3 p(-16.5f + 3.0f * float(i % 12), float(i % 5) - 2.0f,
                            -16.5f + 3.0f * float(i / 12));
        Shape shape;
        shape.radius = 0.3f + 0.1f * float(i % 4);
        shape.halfHeight = i % 7 == 0 ? 6.0f : 0.5f;
        if (i % 11 == 0) shape.kind = 0;
        GameObject* o = Make("crowd", p, {0, 0, 0}, shape);
        if (i % 3 == 1) o->SetRotation(KedoQuaternion(0.0f, 0.38268343f, 0.0f, 0.92387953f)); // 45 degrees
        if (i % 5 == 2) o->SetRotation(KedoQuaternion(0.5f, 0.5f, 0.5f, 0.5f));
        if (i % 4 == 3 && o->GetCollision()) {
            auto* box = static_cast<KedoSphereCollision*>(o->GetCollision());
            KedoSphere sphere = box->GetSphere();
            sphere.position = KedoVector4(0.0f, 0.7f, 0.9f, 1.0f);
            box->SetSphere(sphere);
        }
        EXPECT_TRUE(manager->Add(o));
        if (i % 13 == 0) o->GetTransform()->SetFlags(KedoTransform::kActive); // not a recipient
    }
    Shape hill;
    hill.radius = 40.0f;
    hill.halfHeight = 2.0f;
    Add("hill", {60, -45, 10}, {0, 0, 0}, hill);
    Add("above", {0.3f, 8.0f, -0.2f});

    RayFan fan;
    const float radius = 25.0f;
    fan.Begin(manager->GetTreeGrid(), ignored, origin, radius);
    int blocked = 0, reached = 0;
    for (GameObject* o : objects) {
        KedoObject* first = nullptr;
        KedoVector3 normal;
        if (ExpectSameAnswer(fan, ignored, origin, o->GetPosition())) {
            fan.RayHit(&first, o->GetPosition(), normal);
            ++(first == o ? reached : blocked);
        }
    }
    // The crowd both hides and shows: the comparison covers rays cut short and rays that arrive.
    EXPECT_GT(blocked, 20);
    EXPECT_GT(reached, 4);
    const KedoVector3 ends[] = {
        {0.3f, 20.0f, -0.2f},  // straight up: no bearing
        {0.3f, 0.5f, -0.2f},   // no length
        {25.3f, 0.5f, -0.2f},  // at the radius
        {40.0f, 0.5f, 30.0f},  // beyond it: the grid is walked
        {-24.0f, -3.0f, 0.0f}, // along the bearing where the bins wrap round
        {-24.0f, -3.0f, -0.01f},
    };
    for (const KedoVector3& end : ends) ExpectSameAnswer(fan, ignored, origin, end);
}

// What was gathered is stale once an object is filed, moved or unfiled: the next ray sees the grid
// as it is, and never a record that has left it.
TEST_F(RayFanTest, GathersAgainOnceTheGridChanges) {
    const KedoVector3 origin(0, 0, 0), end(10, 0, 0);
    Add("aside", {5, 0, 8});
    RayFan fan;
    fan.Begin(manager->GetTreeGrid(), nullptr, origin, 20.0f);
    KedoObject* hit = nullptr;
    KedoVector3 normal;
    EXPECT_EQ(fan.RayHit(&hit, end, normal), 1.0f);

    GameObject* wall = Add("wall", {5, 0, 0});
    EXPECT_FLOAT_EQ(fan.RayHit(&hit, end, normal), 4.0f / 10.0f);
    EXPECT_EQ(hit, wall);

    manager->PhysicsMove(wall, KedoMatrix(KedoQuaternion(), KedoVector3(5, 0, -8)));
    hit = nullptr;
    EXPECT_EQ(fan.RayHit(&hit, end, normal), 1.0f);
    manager->PhysicsMove(wall, KedoMatrix(KedoQuaternion(), KedoVector3(7, 0, 0)));
    EXPECT_FLOAT_EQ(fan.RayHit(&hit, end, normal), 6.0f / 10.0f);

    ASSERT_TRUE(manager->Remove(wall));
    hit = nullptr;
    EXPECT_EQ(fan.RayHit(&hit, end, normal), 1.0f);
    EXPECT_EQ(hit, nullptr);
}
