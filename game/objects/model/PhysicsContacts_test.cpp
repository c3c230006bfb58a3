// Movement with contacts: the step split, the ground, upright cylinders, mesh faces, impulses,
// collision damage and shots.
#include "game/objects/model/PhysicsContacts.h"

#include "engine/core/KedoCRC.h"
#include "game/objects/model/PhysicsWorld_test.h"

#include <gtest/gtest.h>

using namespace physicstest;

namespace {

constexpr float kTick = PhysicsManager::kFixedStep;

// A shot's body, as the ordnance kinds answer to their type.
class ShotBody : public Body {
public:
    using Body::Body;
    bool IsTypeID(unsigned int id) const override {
        return id == CalcLowerCRC("OrdnancePhysics", 0) || Body::IsTypeID(id);
    }
};

class PhysicsContactsTest : public PhysicsWorldTest {
protected:
    // Flat ground at height 0.
    GameObject* AddGround() {
        PhysicsContacts::sGround = [](const KedoObject*, float, float, float& h, KedoVector3& n) {
            h = 0.0f;
            n = KedoVector3(0, 1, 0);
            return true;
        };
        GameObject* ground = Make("ground", {0, 0, 0}, {0, 0, 0}, {PhysicsManager::kShapeTerrain, 1000, 1});
        ground->GetTransform()->SetFlags(KedoTransform::kCollidable);
        EXPECT_TRUE(manager->Add(ground));
        return ground;
    }
    void Step(KedoObject* o, float dt = kTick) { PhysicsContacts::UpdateObject(o, o, dt, manager->Find(o)); }
};

} // namespace

TEST_F(PhysicsContactsTest, FastMoversAreSplitSoEachPieceStaysShort) {
    struct Case {
        float sphereRadius, travel;
        size_t pieces;
    };
    // Each piece may travel 0.75 × max(radius / 2, 1).
    const Case cases[] = {{4, 10, 8}, {4, 1.5f, 1}, {4, 1.6f, 2}, {1, 1, 2}, {0.5f, 0.75f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.sphereRadius << " travel " << c.travel);
        GameObject* o = Add("o", {0, 0, 0}, {c.travel / kTick, 0, 0},
                            {PhysicsManager::kShapeSphere, 0.5f, 0.5f, c.sphereRadius});
        Step(o);
        EXPECT_EQ(BodyOf(o)->kinematics.size(), c.pieces);
        for (float dt : BodyOf(o)->kinematics) EXPECT_NEAR(dt, kTick / float(c.pieces), 1e-7f);
        EXPECT_NEAR(o->GetPosition().x, c.travel, 1e-4f);
        manager->Remove(o);
    }
}

// A body driven by a wild number (a hover height of 1e9) moves thousands of kilometres a step: its
// pieces would grow with its speed. A step is split only while it is no longer than the world is
// wide, which bounds the pieces of any step; a longer one is taken whole and said once.
TEST_F(PhysicsContactsTest, AStepLongerThanTheWorldIsWideIsTakenWholeAndSaidOnce) {
    const float width = 2.0f * PhysicsManager::kWorldHalfSize;
    const Shape shape{PhysicsManager::kShapeSphere, 0.5f, 0.5f, 4.0f};
    const float piece = 0.75f * 2.0f; // the longest piece of this sphere
    struct Case {
        float travel;
        bool whole;
    };
    const Case cases[] = {
        {0.99f * width, false}, {width, false}, {1.01f * width, true}, {1e9f, true}, {3e38f, true}};
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "travel " << c.travel);
        GameObject* o = Add("o", {0, 0, 0}, {c.travel / kTick, 0, 0}, shape);
        Step(o);
        const size_t pieces = BodyOf(o)->kinematics.size();
        if (c.whole)
            EXPECT_EQ(pieces, 1u);
        else
            EXPECT_GE(pieces, size_t(c.travel / piece));
        EXPECT_LE(float(pieces), 2.0f * width / piece);
        manager->Remove(o);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string said = "farther than the world is wide";
    EXPECT_NE(err.find(said), std::string::npos) << err;
    EXPECT_EQ(err.find(said), err.rfind(said)) << err;
    EXPECT_TRUE(manager->RunawayReported());
    // A new world says it again.
    manager->RemoveAll();
    EXPECT_FALSE(manager->RunawayReported());
}

TEST_F(PhysicsContactsTest, ASphereRestsJustAboveTheGround) {
    AddGround();
    // Bounding radius 2: the sphere's lowest point is 1 below its position.
    const Shape shape{PhysicsManager::kShapeSphere, 0.5f, 0.5f, 2.0f};
    GameObject* resting = Add("resting", {0, 1.01f, 0}, {0, 0, 0}, shape);
    GameObject* sunk = Add("sunk", {10, 0.5f, 0}, {0, 0, 0}, shape);
    GameObject* falling = Add("falling", {20, 1.005f, 0}, {0, -0.6f, 0}, shape);
    GameObject* above = Add("above", {30, 1.02f, 0}, {0, -0.6f, 0}, shape);
    for (GameObject* o : {resting, sunk, falling, above}) Step(o);
    // At rest nothing is tested, not even a body sunk into the ground.
    EXPECT_FLOAT_EQ(resting->GetPosition().y, 1.01f);
    EXPECT_FLOAT_EQ(sunk->GetPosition().y, 0.5f);
    // Sinking below: lifted to 0.01 above, the normal speed reversed at 0.3 of its size.
    EXPECT_NEAR(falling->GetPosition().y, 1.01f, 1e-5f);
    ExpectVector(falling->GetTransform()->GetVelocity(), {0, 0.18f, 0});
    EXPECT_NEAR(above->GetPosition().y, 1.01f, 1e-5f);
    ExpectVector(above->GetTransform()->GetVelocity(), {0, -0.6f, 0});
}

TEST_F(PhysicsContactsTest, UprightCylindersMeetOnlyWhenOneEnters) {
    struct Case {
        const char* what;
        KedoVector3 start, velocity;
        bool contact;
        KedoVector3 end;
    };
    // B stands at the origin; both have radius 1, so they touch at 2 between their axes.
    const Case cases[] = {
        {"already overlapping", {-1.5f, 0, 0}, {12, 0, 0}, false, {-1.3f, 0, 0}},
        {"entering", {-2.1f, 0, 0}, {12, 0, 0}, true, {-2.02f, 0, 0}},
        {"passing beside", {-2.1f, 0, 2.5f}, {12, 0, 0}, false, {-1.9f, 0, 2.5f}},
        {"passing above", {-2.1f, 3, 0}, {12, 0, 0}, false, {-1.9f, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* a = Add("a", c.start, c.velocity);
        GameObject* b = Add("b", {0, 0, 0});
        Step(a);
        ExpectVector(a->GetPosition(), c.end);
        EXPECT_EQ(BodyOf(b)->impulses.size(), c.contact ? 1u : 0u);
        if (c.contact) {
            // Two movable bodies of equal mass: j = 0.7 × 12 / 2 along the normal, shared out.
            const KedoVector3 n(-1, 0, 0);
            ExpectVector(PhysicsContacts::mCollisionNormal, n);
            EXPECT_EQ(PhysicsContacts::mImpulseType, PhysicsContacts::kTwoBodies);
            ExpectVector(a->GetTransform()->GetVelocity(), c.velocity + n * 4.2f);
            ExpectVector(b->GetTransform()->GetVelocity(), n * -4.2f);
        }
        manager->RemoveAll();
    }
}

TEST_F(PhysicsContactsTest, CylindersOnOneAxisArePushedApartVertically) {
    // A comes down onto B's axis: the contact normal is (0, 1, 0), so the safe point does not part
    // them; after five passes that all touch, A goes back to where the step began, keeping the
    // impulses.
    GameObject* a = Add("a", {0, 2.7f, 0}, {0, -12, 0});
    GameObject* b = Add("b", {0, 0, 0});
    Step(a);
    ExpectVector(PhysicsContacts::mCollisionNormal, {0, 1, 0});
    ExpectVector(a->GetPosition(), {0, 2.7f, 0});
    EXPECT_EQ(BodyOf(b)->impulses.size(), 5u);
    const KedoVector3 va = a->GetTransform()->GetVelocity(), vb = b->GetTransform()->GetVelocity();
    EXPECT_EQ(va.x, 0.0f);
    EXPECT_EQ(va.z, 0.0f);
    // Each pass keeps 0.3 of the closing speed; momentum is kept.
    EXPECT_NEAR(va.y - vb.y, -12.0f * 0.3f * 0.3f * 0.3f * 0.3f * 0.3f, 1e-4f);
    EXPECT_NEAR(va.y + vb.y, -12.0f, 1e-4f);
}

TEST_F(PhysicsContactsTest, MeshFacesPointingWithTheMotionAreIgnored) {
    // A triangle in the plane z = 0 whose face points toward -z, and a sphere of radius 1 just in
    // front of it.
    const float vertices[] = {-5, -5, 0, 0, 5, 0, 5, -5, 0};
    const int indices[] = {0, 1, 2};
    KedoVector3 centre(0, 0, -0.5f);
    struct Case {
        KedoVector3 move;
        bool accepted;
    };
    const Case cases[] = {{{0, 0, 1}, true}, {{0, 0, -1}, false}, {{1, 0, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move.x << " " << c.move.z);
        PhysicsContacts::gCheckSphereCollisionFlag = false;
        PhysicsContacts::gCheckSphereRadius = 1.0f;
        PhysicsContacts::gCheckSphereCollisionMoveDir = c.move;
        PhysicsContacts::SphereBspCallBack(&centre, indices, 3, vertices, 12);
        EXPECT_EQ(PhysicsContacts::gCheckSphereCollisionFlag, c.accepted);
        if (c.accepted) {
            ExpectVector(PhysicsContacts::gCheckSphereCollisionNormal, {0, 0, -1});
            ExpectVector(PhysicsContacts::gCheckSphereCollisionPoint, {0, 0, 0});
        }
    }
    // Out of reach: nothing.
    PhysicsContacts::gCheckSphereCollisionFlag = false;
    PhysicsContacts::gCheckSphereRadius = 0.4f;
    PhysicsContacts::gCheckSphereCollisionMoveDir = KedoVector3(0, 0, 1);
    PhysicsContacts::SphereBspCallBack(&centre, indices, 3, vertices, 12);
    EXPECT_FALSE(PhysicsContacts::gCheckSphereCollisionFlag);
}

TEST_F(PhysicsContactsTest, CollisionsFasterThanFiftyDealDamage) {
    struct Case {
        float speed, multiplier, hull;
        float hullAfter;
        bool killed;
    };
    const Case cases[] = {
        {50, 2, 100, 100, false},
        {60, 2, 100, 80, false},
        {60, 0, 100, 100, false},
        {60, 2, 10, -10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " hull " << c.hull);
        Kills().clear();
        Ramming().multiplier = c.multiplier;
        // Half a unit short of B, fast enough to enter it in one tick.
        GameObject* a = Add("a", {-2.0f - c.speed * kTick * 0.5f, 0, 0}, {c.speed, 0, 0},
                            {PhysicsManager::kShapeSphere, 1, 1, 8});
        a->SetClass(&Ramming());
        GameObject* b = Add("b", {0, 0, 0});
        StatusData* status = GiveStatus(b, c.hull);
        Step(a);
        EXPECT_FLOAT_EQ(status->hull, c.hullAfter);
        EXPECT_EQ(status->IsExploded(), c.killed);
        if (c.killed) {
            // No impulse to either body, and the kill is counted.
            ExpectVector(a->GetTransform()->GetVelocity(), {c.speed, 0, 0});
            ExpectVector(b->GetTransform()->GetVelocity(), {0, 0, 0});
            ASSERT_EQ(Kills().size(), 1u);
            EXPECT_EQ(Kills()[0].first, a);
            EXPECT_EQ(Kills()[0].second, b);
        } else {
            EXPECT_TRUE(Kills().empty());
            EXPECT_LT(a->GetTransform()->GetVelocity().x, c.speed);
        }
        a->SetClass(nullptr);
        manager->RemoveAll();
    }
}

TEST_F(PhysicsContactsTest, ALocalPlayerHittingAFixedSurfaceHeadOnBouncesAndShakes) {
    GameObject* player = Add("player", {-2.3f, 0, 0}, {30, 0, 0}, {PhysicsManager::kShapeSphere, 1, 1, 8}, 0);
    GameObject* wall = Add("wall", {0, 0, 0});
    wall->GetTransform()->SetFlags(KedoTransform::kCollidable);
    Step(player);
    EXPECT_EQ(PhysicsContacts::mImpulseType, PhysicsContacts::kFixedSurface);
    ExpectVector(player->GetTransform()->GetVelocity(), {-9, 0, 0});
    EXPECT_NEAR(GameCamera::Instance(0)->shakeStrength, 0.58f, 1e-5f);
    EXPECT_FLOAT_EQ(GameCamera::Instance(0)->shakeFade, 0.5f);
    // Both sides are told, with 1.3 × the normal speed.
    EXPECT_EQ(BodyOf(player)->impulses, std::vector<float>{39.0f});
    EXPECT_EQ(BodyOf(wall)->impulses, std::vector<float>{39.0f});
}

TEST_F(PhysicsContactsTest, AShotStopsAtWhatItMeets) {
    struct Case {
        const char* what;
        float gap; // from the shot to the target's near face
        KedoVector3 end;
    };
    // Target box of half-size 1 at x = 10; the shot flies at 60 along +x, 1 unit a tick.
    const Case cases[] = {
        {"touching", 0.0f, {9, 0, 0}},
        {"half a tick away", 0.5f, {9, 0, 0}},
        {"out of reach", 5.0f, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float start = 9.0f - c.gap;
        GameObject* shot = Make("shot", {start, 0, 0}, {60, 0, 0}, {PhysicsManager::kShapePoint, 0.1f, 0.1f});
        ASSERT_TRUE(manager->Add(shot));
        GameObject* target = Add("target", {10, 0, 0});
        Step(shot);
        const bool hit = c.gap < 1.0f;
        ExpectVector(shot->GetPosition(), hit ? c.end : KedoVector3(start + 1, 0, 0));
        // Mirrored off the face it met; untouched when it met nothing.
        ExpectVector(shot->GetTransform()->GetVelocity(),
                     hit ? KedoVector3(-60, 0, 0) : KedoVector3(60, 0, 0));
        EXPECT_EQ(BodyOf(shot)->impulses, hit ? std::vector<float>{120.0f} : std::vector<float>{});
        EXPECT_TRUE(BodyOf(target)->impulses.empty());
        manager->RemoveAll();
    }
}

TEST_F(PhysicsContactsTest, AShotThatKillsCountsItOnce) {
    for (bool alreadyDead : {false, true}) {
        SCOPED_TRACE(alreadyDead);
        Kills().clear();
        GameObject* target = Add("target", {10, 0, 0});
        StatusData* status = GiveStatus(target, 5);
        status->exploded = alreadyDead;
        GameObject* shot = Make("shot", {8.5f, 0, 0}, {60, 0, 0}, {PhysicsManager::kShapePoint, 0.1f, 0.1f});
        BodyOf(shot)->damageOnHit = 10;
        BodyOf(shot)->hitTarget = target;
        ASSERT_TRUE(manager->Add(shot));
        Step(shot);
        ASSERT_EQ(Kills().size(), alreadyDead ? 0u : 1u);
        if (!alreadyDead) {
            EXPECT_EQ(Kills()[0].first, shot);
            EXPECT_EQ(Kills()[0].second, target);
        }
        manager->RemoveAll();
    }
}

TEST_F(PhysicsContactsTest, ShapelessTargetsStopShotsAtOnceAndFaceBackAlongThePath) {
    GameObject* target = Add("target", {10, 0, 0}, {0, 0, 0}, {0, 1, 1});
    GameObject* shot = Make("shot", {9.0f, 0, 0}, {60, 0, 0}, {PhysicsManager::kShapePoint, 0.1f, 0.1f});
    ASSERT_TRUE(manager->Add(shot));
    Step(shot);
    // Met where the segment starts: it does not move, but its velocity is mirrored.
    ExpectVector(shot->GetPosition(), {9, 0, 0});
    EXPECT_TRUE(BodyOf(shot)->kinematics.empty());
    ExpectVector(PhysicsContacts::mCollisionNormal, {-1, 0, 0});
    ExpectVector(shot->GetTransform()->GetVelocity(), {-60, 0, 0});
    (void)target;
}

TEST_F(PhysicsContactsTest, OrdnanceBouncesOffWhatItHitsWithoutPushingIt) {
    auto* shot = Make("shot", {0, 0, 0}, {0, 0, 0}, {PhysicsManager::kShapeSphere, 0.2f, 0.2f});
    auto* body = new (true) ShotBody(shot, "shot");
    body->SetVelocity({10, -10, 0});
    shot->AttachTransform(body);
    body->Release();
    GameObject* target = Add("target", {1, 0, 0});
    PhysicsContacts::mCollisionNormal = KedoVector3(0, 1, 0);
    PhysicsContacts::mCollisionPoint = KedoVector3(0, 0, 0);
    PhysicsContacts::mImpulseType = PhysicsContacts::kTwoBodies;
    EXPECT_TRUE(PhysicsContacts::ApplyImpulse(shot, target));
    ExpectVector(shot->GetTransform()->GetVelocity(), {7.5f, 7.5f, 0});
    EXPECT_EQ(BodyOf(shot)->impulses, std::vector<float>{15.0f});
    EXPECT_TRUE(BodyOf(target)->impulses.empty());
    ExpectVector(target->GetTransform()->GetVelocity(), {0, 0, 0});

    PhysicsContacts::mImpulseType = 7;
    EXPECT_FALSE(PhysicsContacts::ApplyImpulse(target, shot));
}
