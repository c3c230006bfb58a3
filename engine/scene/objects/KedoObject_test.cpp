#include "engine/scene/objects/KedoObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "engine/scene/objects/KedoTransform.h"
#include "engine/scene/objects/SceneFakes_test.h"

namespace {

// An object that keeps dimensions and a collision shape, as entities do.
class SizedObject : public KedoObject {
public:
    using KedoObject::KedoObject;
    SizedObject(const SizedObject&) = default;
    KedoUnknown* CreateClone(bool side) override { return new (side) SizedObject(*this); }
    void SetDimensions(const KedoVector4& d) override { dims = d; }
    const KedoVector4& GetDimensions() const override { return dims; }
    KedoCollision* GetCollision() const override { return shape; }

    KedoVector4 dims{0.0f, 0.0f, 0.0f, 1.0f};
    KedoCollision* shape = nullptr;
};

// A subclass with its own type id, as every object that draws in a way of its own has.
class WalkedObject : public KedoObject {
public:
    KEDO_TYPE(WalkedObject, KedoObject)
    using KedoObject::KedoObject;
};
KEDO_TYPE_DEFINE(WalkedObject);

// A body with a fixed spin and linear velocity.
class MovingBody : public KedoTransform {
public:
    MovingBody(KedoObject* owner, const KedoVector3& w, const KedoVector3& v)
        : KedoTransform(owner), omega(w), velocity(v) {}
    KedoVector3 GetOmega() const override { return omega; }
    KedoVector3 GetVelocity() const override { return velocity; }
    KedoVector3 omega, velocity;
};

// What the recording geometries saw, in order.
struct Event {
    std::string what;
    const KedoObject* object;
    KedoMatrix world;
};
std::vector<Event> gEvents;

// A per-object geometry that records its calls.
class RecordingGeometry : public KedoGeometry {
public:
    KedoGeometry* CreateClone(bool side) override { return new (side) RecordingGeometry(*this); }
    void CloneFixUp(const KedoObject& copy, const KedoObject& source) override {
        fixedCopy = &copy;
        fixedSource = &source;
    }
    void Render(const KedoObject* object, KedoCamera*, const KedoMatrix& world,
                unsigned int flags) const override {
        gEvents.push_back({object->GetName(), object, world});
        lastFlags = flags;
    }
    void Scale(float s) override { scaledBy.push_back(s); }

    const KedoObject* fixedCopy = nullptr;
    const KedoObject* fixedSource = nullptr;
    mutable unsigned int lastFlags = 0;
    std::vector<float> scaledBy;
};

KedoObject* Make(const char* name, KedoObject* parent = nullptr) {
    KedoObject* object = new (false) KedoObject(name);
    if (parent) {
        object->Attach(parent);
        object->Release();
    }
    return object;
}

KedoQuaternion RandomRotation(std::mt19937& rng) {
    std::normal_distribution<float> n;
    float x = n(rng), y = n(rng), z = n(rng), w = n(rng);
    const float k = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
    return {x * k, y * k, z * k, w * k};
}

KedoVector3 RandomVector(std::mt19937& rng, float range) {
    std::uniform_real_distribution<float> u(-range, range);
    return {u(rng), u(rng), u(rng)};
}

// A chain root -> ... -> leaf of `depth` objects with random placements; nodes[0] is the root.
std::vector<KedoObject*> RandomChain(std::mt19937& rng, int depth) {
    std::vector<KedoObject*> nodes;
    for (int i = 0; i < depth; ++i) {
        KedoObject* node = Make("node", i ? nodes.back() : nullptr);
        node->SetRotation(RandomRotation(rng));
        node->SetPosition(RandomVector(rng, 5.0f));
        nodes.push_back(node);
    }
    return nodes;
}

// p carried from `node`'s frame up to relativeTo's (world when null), from the definition.
Ref3 RefUp(const KedoObject* node, Ref3 p, const KedoObject* relativeTo, bool direction) {
    for (; node && node != relativeTo; node = node->GetParent()) {
        p = RefRotate(node->GetRotation(), p);
        if (!direction)
            p = {p.x + node->GetPosition().x, p.y + node->GetPosition().y, p.z + node->GetPosition().z};
    }
    return p;
}

Ref3 ToRef(const KedoVector3& v) {
    return {v.x, v.y, v.z};
}

void ExpectNear(const KedoVector3& actual, const Ref3& expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void ExpectVector(const KedoVector3& actual, float x, float y, float z) {
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
}

void ExpectMatrixNear(const KedoMatrix& a, const KedoMatrix& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "row " << r << " column " << c;
}

} // namespace

TEST(KedoObject, StartsPlacedAtTheParentOriginWithStorageFromItsAllocator) {
    KedoObject* object = Make("plain");
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->GetRotation().w, 1.0f);
    EXPECT_EQ(object->GetRotation().x, 0.0f);
    ExpectVector(object->GetPosition(), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(object->GetGeometry(), nullptr);
    EXPECT_EQ(object->GetTransform(), nullptr);
    ASSERT_NE(goAlloc, nullptr);
    EXPECT_EQ(goAlloc, KedoAllocator::GetGenericAllocator());
    EXPECT_EQ(object->GetAllocatorIndex(), goAlloc->GetIndex());
    EXPECT_EQ(object->GetTypeID(), CalcLowerCRC("KedoObject", 0));
    for (unsigned int id : {KedoObject::rtti, KedoBaseNode::rtti, KedoUnknown::rtti, KedoRef::rtti})
        EXPECT_TRUE(object->IsTypeID(id));
    EXPECT_STREQ(object->GetTypeName(), "<Unknown>");
    // A plain object has no user data, collision or dimensions.
    object->SetDimensions(KedoVector4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(object->GetDimensions().x, 0.0f);
    EXPECT_EQ(object->GetDimensions().w, 0.0f);
    EXPECT_EQ(object->GetCollision(), nullptr);
    EXPECT_EQ(object->GetUserData(7), nullptr);
    EXPECT_FALSE(object->IsProcedural());
    object->Release();
}

TEST(KedoObject, QueriesRelativeToItselfAreTheIdentity) {
    KedoObject* root = Make("root");
    root->SetPosition({1.0f, 2.0f, 3.0f});
    KedoObject* child = Make("child", root);
    child->SetRotation({0.0f, 0.0f, 1.0f, 0.0f});
    child->SetPosition({4.0f, 5.0f, 6.0f});
    for (KedoObject* o : {root, child}) {
        ExpectMatrixNear(o->GetWorldMatrix(o), identityMatrix, 0.0f);
        ExpectVector(o->GetWorldPosition(o), 0.0f, 0.0f, 0.0f);
        ExpectVector(o->GetWorldPosition(KedoVector3(7.0f, 8.0f, 9.0f), o), 7.0f, 8.0f, 9.0f);
        ExpectVector(o->GetWorldDirection(KedoVector3(7.0f, 8.0f, 9.0f), o), 7.0f, 8.0f, 9.0f);
    }
    // A child's world matrix is its own matrix then its parent's; relative to the parent, its own.
    ExpectMatrixNear(child->GetWorldMatrix(nullptr), child->GetObjectMatrix() * root->GetObjectMatrix(),
                     0.0f);
    ExpectMatrixNear(child->GetWorldMatrix(root), child->GetObjectMatrix(), 0.0f);
    root->Release();
}

// Every node of random chains, relative to the world, to each of its ancestors, to itself and to an
// object outside its chain (which gives the world answer).
TEST(KedoObject, WorldQueriesMatchTheDefinitionOverRandomChains) {
    std::mt19937 rng(1234);
    KedoObject* stranger = Make("stranger");
    stranger->SetPosition({100.0f, 0.0f, 0.0f});
    for (int round = 0; round < 40; ++round) {
        std::vector<KedoObject*> chain = RandomChain(rng, 1 + round % 8);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const KedoObject* node = chain[i];
            std::vector<const KedoObject*> frames = {nullptr, stranger};
            for (std::size_t j = 0; j <= i; ++j) frames.push_back(chain[j]);
            for (const KedoObject* relativeTo : frames) {
                const KedoObject* stop = relativeTo == stranger ? nullptr : relativeTo;
                const KedoVector3 p = RandomVector(rng, 3.0f);
                ExpectNear(node->GetWorldPosition(p, relativeTo), RefUp(node, ToRef(p), stop, false), 1e-3,
                           "point");
                ExpectNear(node->GetWorldDirection(p, relativeTo), RefUp(node, ToRef(p), stop, true), 1e-4,
                           "direction");
                ExpectNear(node->GetWorldPosition(relativeTo), RefUp(node, {0, 0, 0}, stop, false), 1e-3,
                           "origin");
                // The matrix's rows are the images of the axes, its fourth row that of the origin.
                const KedoMatrix m = node->GetWorldMatrix(relativeTo);
                ExpectNear(m.right, RefUp(node, {1, 0, 0}, stop, true), 1e-5, "x axis");
                ExpectNear(m.up, RefUp(node, {0, 1, 0}, stop, true), 1e-5, "y axis");
                ExpectNear(m.front, RefUp(node, {0, 0, 1}, stop, true), 1e-5, "z axis");
                ExpectNear(m.position, RefUp(node, {0, 0, 0}, stop, false), 1e-3, "translation");
                // And it is the full product of the object matrices, in that order, to the last bit.
                KedoMatrix product = node->GetObjectMatrix();
                for (const KedoObject* up = node->GetParent(); up && up != stop; up = up->GetParent())
                    KedoMatrixMultiply(product, product, up->GetObjectMatrix());
                if (relativeTo != node) ExpectMatrixNear(m, product, 0.0f);
            }
        }
        chain[0]->Release();
    }
    stranger->Release();
}

TEST(KedoObject, LocalQueriesInvertWorldQueriesOverRandomChains) {
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        std::vector<KedoObject*> chain = RandomChain(rng, 1 + round % 8);
        const KedoObject* leaf = chain.back();
        std::vector<const KedoObject*> frames = {nullptr};
        for (const KedoObject* node : chain) frames.push_back(node);
        for (const KedoObject* relativeTo : frames) {
            const KedoVector3 p = RandomVector(rng, 3.0f);
            ExpectNear(leaf->GetLocalPosition(leaf->GetWorldPosition(p, relativeTo), relativeTo), ToRef(p),
                       2e-3, "point round trip");
            ExpectNear(leaf->GetLocalDirection(leaf->GetWorldDirection(p, relativeTo), relativeTo), ToRef(p),
                       1e-4, "direction round trip");
            // The leaf's own frame, seen from relativeTo, is the identity in the leaf's frame.
            ExpectMatrixNear(leaf->GetLocalMatrix(leaf->GetWorldMatrix(relativeTo), relativeTo),
                             identityMatrix, 2e-3f);
        }
        // A point of a side branch carried into the leaf's frame lands where the world agrees.
        KedoObject* branch = Make("branch", chain[0]);
        branch->SetRotation(RandomRotation(rng));
        branch->SetPosition(RandomVector(rng, 5.0f));
        const KedoVector3 q = RandomVector(rng, 3.0f);
        const KedoVector3 inLeaf = leaf->GetLocalPosition(q, branch);
        ExpectNear(leaf->GetWorldPosition(inLeaf, nullptr), ToRef(branch->GetWorldPosition(q, nullptr)), 2e-3,
                   "side branch");
        chain[0]->Release();
    }
}

// The local queries collect their chain in an array of 128 entries; deeper chains must neither run
// past it nor lose the upper part. Half-turns about the axes and whole-number offsets keep every
// step exact, so the answer can be compared exactly.
TEST(KedoObject, LocalQueriesHandleChainsDeeperThanTheirArray) {
    const KedoQuaternion turns[4] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (int depth : {127, 128, 129, 300}) {
        std::vector<KedoObject*> chain;
        for (int i = 0; i < depth; ++i) {
            KedoObject* node = Make("deep", i ? chain.back() : nullptr);
            node->SetRotation(turns[i % 4]);
            node->SetPosition({float(i % 3), 1.0f, float(i % 5) - 2.0f});
            chain.push_back(node);
        }
        const KedoObject* leaf = chain.back();
        const KedoVector3 p(1.0f, 2.0f, 3.0f);
        const KedoVector3 world = leaf->GetWorldPosition(p, nullptr);
        ExpectNear(world, RefUp(leaf, ToRef(p), nullptr, false), 0.0, "world");
        ExpectVector(leaf->GetLocalPosition(world, nullptr), 1.0f, 2.0f, 3.0f);
        ExpectVector(leaf->GetLocalDirection(leaf->GetWorldDirection(p, nullptr), nullptr), 1.0f, 2.0f, 3.0f);
        chain[0]->Release();
    }
}

// A root answers its world queries without walking; a child asked relative to its parent walks one
// step of the same arithmetic. Both must give the same bits, signs of zeros included, whatever the
// placement, the point and the body (none, still, spinning, moving).
TEST(KedoObject, RootAnswersAreTheWalksToTheLastBit) {
    auto same = [](const auto& a, const auto& b, const char* what) {
        static_assert(sizeof a == sizeof b);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what;
    };
    std::mt19937 rng(4321);
    const float zero = 0.0f, negativeZero = -0.0f;
    const KedoVector3 special[] = {
        {zero, zero, zero}, {negativeZero, negativeZero, negativeZero}, {negativeZero, 1.0f, zero}};
    KedoObject* root = Make("root");
    KedoObject* parent = Make("parent");
    KedoObject* child = Make("child", parent);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const KedoQuaternion q = round % 10 == 0 ? KedoQuaternion() : RandomRotation(rng);
        const KedoVector3 position = round % 7 == 0 ? special[round % 3] : RandomVector(rng, 50.0f);
        const KedoVector3 point = round % 3 == 0 ? special[round / 3 % 3] : RandomVector(rng, 3.0f);
        for (KedoObject* o : {root, child}) {
            o->SetRotation(q);
            o->SetPosition(position);
            if (round % 4 == 0) {
                o->AttachTransform(nullptr);
                continue;
            }
            const KedoVector3 w = round % 4 == 1 ? special[round % 3] : RandomVector(rng, 2.0f);
            const KedoVector3 v = round % 4 == 1 ? special[(round + 1) % 3] : RandomVector(rng, 20.0f);
            MovingBody* body = new (false) MovingBody(o, w, v);
            o->AttachTransform(body);
            body->Release();
        }
        // The child's body takes the root's values (the generator was read once for both).
        if (auto* mine = static_cast<MovingBody*>(child->GetTransform())) {
            const auto* its = static_cast<const MovingBody*>(root->GetTransform());
            mine->omega = its->omega;
            mine->velocity = its->velocity;
        }
        same(root->GetWorldMatrix(), child->GetWorldMatrix(parent), "matrix");
        same(root->GetWorldPosition(), child->GetWorldPosition(parent), "position");
        same(root->GetWorldPosition(point), child->GetWorldPosition(point, parent), "point");
        same(root->GetWorldDirection(point), child->GetWorldDirection(point, parent), "direction");
        same(root->GetWorldVelocity(point), child->GetWorldVelocity(point, parent), "velocity");
    }
    root->Release();
    parent->Release();
}

TEST(KedoObject, WorldVelocitySumsSpinAndMotionUpTheChain) {
    KedoObject* root = Make("root");
    KedoObject* child = Make("child", root);
    child->SetPosition({2.0f, 0.0f, 0.0f});
    // Without a body anywhere in the chain nothing moves.
    ExpectVector(child->GetWorldVelocity({1.0f, 1.0f, 1.0f}), 0.0f, 0.0f, 0.0f);

    // A root spinning about z: the point (1, 0, 0) moves along +y.
    MovingBody* spin = new (false) MovingBody(root, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
    root->AttachTransform(spin);
    spin->Release();
    ExpectVector(root->GetWorldVelocity({1.0f, 0.0f, 0.0f}), 0.0f, 1.0f, 0.0f);

    // With a linear velocity too: the child's point (0, 1, 0) is (2, 1, 0) in the root, where the spin
    // gives w x p = (-1, 2, 0), plus the root's (1, 0, 0).
    spin->velocity = {1.0f, 0.0f, 0.0f};
    ExpectVector(child->GetWorldVelocity({0.0f, 1.0f, 0.0f}), 0.0f, 2.0f, 0.0f);
    // Relative to the root, the root's body is not part of the chain.
    ExpectVector(child->GetWorldVelocity({0.0f, 1.0f, 0.0f}, root), 0.0f, 0.0f, 0.0f);

    // A child's own spin is in its frame and turned by its rotation: a half-turn about x flips the
    // spin axis, so the point (1, 0, 0) moves along -y in the root.
    child->SetRotation({1.0f, 0.0f, 0.0f, 0.0f});
    MovingBody* childSpin = new (false) MovingBody(child, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
    child->AttachTransform(childSpin);
    childSpin->Release();
    ExpectVector(child->GetWorldVelocity({1.0f, 0.0f, 0.0f}, root), 0.0f, -1.0f, 0.0f);
    root->Release();
}

TEST(KedoObject, VisTestSphereTakesTheDimensionsAndTheWorldMatrix) {
    KedoObject* root = Make("root");
    root->SetPosition({0.0f, 10.0f, 0.0f});
    KedoObject* plain = Make("plain", root);
    const KedoSphere none = plain->GetVisTestSphere(nullptr);
    EXPECT_EQ(none.radius, 0.0f);
    EXPECT_EQ(none.size.x, 0.0f);
    ExpectVector(plain->GetVisTestPos(), 0.0f, 10.0f, 0.0f);

    SizedObject* sized = new (false) SizedObject("sized");
    sized->Attach(root);
    sized->Release();
    sized->SetPosition({1.0f, 0.0f, 0.0f});
    sized->dims = KedoVector4(3.0f, 4.0f, 0.0f, 9.0f);
    const KedoSphere sphere = sized->GetVisTestSphere(nullptr);
    EXPECT_FLOAT_EQ(sphere.radius, 5.0f);
    ExpectVector(sphere.size, 3.0f, 4.0f, 0.0f);
    ExpectMatrixNear(sphere, sized->GetWorldMatrix(nullptr), 0.0f);
    ExpectMatrixNear(sized->GetVisTestSphere(root), sized->GetObjectMatrix(), 0.0f);
    root->Release();
}

TEST(KedoObject, CollisionWorldPositionIsTheShapeCentreOrTheOrigin) {
    // A shape whose sphere is centred at (0, 0, 2) in its owner's frame.
    class OffsetShape : public KedoCollision {
    public:
        OffsetShape() { sphere.position = KedoVector4(0.0f, 0.0f, 2.0f, 1.0f); }
        const KedoSphere& GetSphere() const override { return sphere; }
        KedoSphere sphere;
    };
    KedoObject* root = Make("root");
    root->SetPosition({5.0f, 0.0f, 0.0f});
    SizedObject* owner = new (false) SizedObject("owner");
    owner->Attach(root);
    owner->Release();
    owner->SetRotation({1.0f, 0.0f, 0.0f, 0.0f}); // half-turn about x: z becomes -z
    ExpectVector(owner->GetCollisionWorldPosition(), 5.0f, 0.0f, 0.0f);
    OffsetShape shape;
    owner->shape = &shape;
    ExpectVector(owner->GetCollisionWorldPosition(), 5.0f, 0.0f, -2.0f);
    owner->shape = nullptr;
    root->Release();
}

TEST(KedoObject, RenderAllSubmitsEachChildSubtreeBeforeItsParent) {
    KedoObject* root = Make("root");
    root->SetPosition({0.0f, 0.0f, 1.0f});
    KedoObject* first = Make("first", root);
    first->SetPosition({1.0f, 0.0f, 0.0f});
    first->SetRotation({0.0f, 0.0f, 1.0f, 0.0f});
    KedoObject* grandchild = Make("grandchild", first);
    grandchild->SetPosition({0.0f, 2.0f, 0.0f});
    KedoObject* second = Make("second", root);
    second->SetPosition({0.0f, 3.0f, 0.0f});
    KedoObject* bare = Make("bare", root); // no geometry: draws nothing, its children still would
    (void)bare;
    for (KedoObject* o : {root, first, grandchild, second}) {
        RecordingGeometry* g = new (false) RecordingGeometry;
        o->AttachGeometry(g);
        g->Release();
    }
    gEvents.clear();
    FakeCamera camera;
    const KedoMatrix world = root->GetWorldMatrix(nullptr);
    root->RenderAll(&camera, world, 0x18);

    ASSERT_EQ(gEvents.size(), 4u);
    const char* order[] = {"grandchild", "first", "second", "root"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gEvents[i].what, order[i]);
        // Each object is drawn with its own world matrix: its matrix, then its parent's world.
        ExpectMatrixNear(gEvents[i].world, gEvents[i].object->GetWorldMatrix(nullptr), 0.0f);
    }
    EXPECT_EQ(static_cast<RecordingGeometry*>(root->GetGeometry())->lastFlags, 0x18u);
    root->Release();
}

// Without drawing, the subtrees made only of plain objects whose geometry just queues items are left
// out, matrices and all; anything else (here a recording geometry, standing for an emitter deep in a
// unit) is still reached, under plain parents, with the very world matrix it gets when drawn.
TEST(KedoObject, RenderAllWithoutDrawingReachesWhatDoesMoreThanDraw) {
    struct DrawingRestored {
        ~DrawingRestored() { KedoVideo::SetDrawing(true); }
    } restore;
    std::mt19937 rng(7);
    KedoObject* root = Make("root");
    KedoObject* mesh = Make("mesh", root);
    KedoObject* bare = Make("bare", mesh);
    KedoObject* deep = Make("deep", bare);
    KedoObject* lone = Make("lone", root);
    WalkedObject* walked = new (false) WalkedObject("walked");
    walked->Attach(root);
    walked->Release();
    for (KedoObject* o : {root, mesh, bare, deep, lone, static_cast<KedoObject*>(walked)}) {
        o->SetRotation(RandomRotation(rng));
        o->SetPosition(RandomVector(rng, 5.0f));
    }
    for (KedoObject* o : {mesh, lone}) {
        KedoMeshGeometry* g = new (false) KedoMeshGeometry;
        o->AttachGeometry(g);
        g->Release();
    }
    RecordingGeometry* recording = new (false) RecordingGeometry;
    deep->AttachGeometry(recording);
    recording->Release();

    const struct {
        const KedoObject* object;
        bool onlyDraws, subtreeOnlyDraws;
    } cases[] = {
        {root, true, false},  {mesh, true, false}, {bare, true, false},
        {deep, false, false}, {lone, true, true},  {walked, false, false}, // a subclass is walked
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.object->OnlyDraws(), c.onlyDraws) << c.object->GetName();
        EXPECT_EQ(c.object->SubtreeOnlyDraws(), c.subtreeOnlyDraws) << c.object->GetName();
    }

    FakeCamera camera;
    const KedoMatrix world = root->GetWorldMatrix(nullptr);
    std::vector<Event> seen[2];
    for (int drawn = 1; drawn >= 0; --drawn) {
        KedoVideo::SetDrawing(drawn != 0);
        gEvents.clear();
        root->RenderAll(&camera, world, 0);
        seen[drawn] = gEvents;
    }
    ASSERT_EQ(seen[0].size(), 1u);
    ASSERT_EQ(seen[1].size(), 1u);
    EXPECT_EQ(seen[0][0].object, deep);
    ExpectMatrixNear(seen[0][0].world, seen[1][0].world, 0.0f);
    root->Release();
}

// An object whose own answer takes in another tree's, as a game object takes in its class's
// low-detail model, which is not one of its descendants.
class BorrowingObject : public KedoObject {
public:
    KEDO_TYPE(BorrowingObject, KedoObject)
    using KedoObject::KedoObject;
    bool OnlyDraws() const override {
        return GeometryOnlyDraws() && (!model || model->SubtreeOnlyDrawsForOthers());
    }
    void SetModel(const KedoObject* m) {
        model = m;
        KindChanged();
    }
    const KedoObject* model = nullptr;
};
KEDO_TYPE_DEFINE(BorrowingObject);

// SubtreeOnlyDraws worked out afresh from the rule: the object and every descendant only draw.
bool FreshSubtreeOnlyDraws(const KedoObject* object) {
    if (!object->OnlyDraws()) return false;
    for (const KedoObject* child = object->GetChild(); child; child = child->GetSibling())
        if (!FreshSubtreeOnlyDraws(child)) return false;
    return true;
}

// The answer kept on each object follows every way a tree changes what it reads: a child linked or
// unlinked at any depth, a node put in another's place, children copied in, a geometry of another
// kind, a borrowed tree changed, a borrowing object pointed at another tree. Every answer is asked
// before each change, so a kept one that was not forgotten shows.
TEST(KedoObject, KeptSubtreeAnswerFollowsEveryChangeOfWhatItReads) {
    KedoObject* root = Make("root");
    KedoObject* mesh = Make("mesh", root);
    KedoObject* leaf = Make("leaf", mesh);
    KedoObject* lone = Make("lone", root);
    KedoObject* model = Make("model");
    KedoObject* modelPart = Make("modelPart", model);
    KedoObject* otherModel = Make("otherModel");
    KedoObject* spare = Make("spare");
    auto* borrower = new (false) BorrowingObject("borrower");
    borrower->Attach(lone);
    borrower->Release();
    borrower->SetModel(model);
    auto attachGeometry = [](KedoObject* o, KedoGeometry* g) {
        o->AttachGeometry(g);
        if (g) g->Release();
    };
    auto recording = [] { return new (false) RecordingGeometry; };
    auto meshGeometry = [] { return new (false) KedoMeshGeometry; };
    attachGeometry(mesh, meshGeometry());
    KedoObject* doer = nullptr; // a plain object whose geometry is moved between kinds
    KedoObject* walked = nullptr;

    auto checkAll = [&](const std::string& step) {
        std::vector<const KedoObject*> nodes = {root,      mesh,       leaf,  lone,    model,
                                                modelPart, otherModel, spare, borrower};
        for (const KedoObject* o : {doer, walked})
            if (o) nodes.push_back(o);
        for (const KedoObject* o : nodes)
            EXPECT_EQ(o->SubtreeOnlyDraws(), FreshSubtreeOnlyDraws(o)) << step << ": " << o->GetName();
    };

    const struct {
        const char* what;
        std::function<void()> change;
        bool rootOnlyDraws;
    } steps[] = {
        {"start", [] {}, true},
        {"a doing child linked two levels down",
         [&] {
             doer = Make("doer", leaf);
             attachGeometry(doer, recording());
         },
         false},
        {"its geometry made a mesh", [&] { attachGeometry(doer, meshGeometry()); }, true},
        {"its geometry made a recording again", [&] { attachGeometry(doer, recording()); }, false},
        {"unlinked, kept alive",
         [&] {
             doer->AddRef();
             doer->Detach();
         },
         true},
        {"linked under a tree that is not in this one",
         [&] {
             doer->Attach(spare);
             doer->Release();
         },
         true},
        {"that tree put in the leaf's place",
         [&] {
             leaf->AddRef();
             leaf->ReplaceNode(spare);
         },
         false},
        {"the doer's geometry taken away", [&] { attachGeometry(doer, nullptr); }, true},
        {"a walked subclass linked at the top",
         [&] {
             walked = new (false) WalkedObject("walked");
             walked->Attach(root);
         },
         false},
        {"and unlinked", [&] { walked->Detach(); }, true},
        {"the borrowed model's part given a doing geometry", [&] { attachGeometry(modelPart, recording()); },
         false},
        {"the borrower pointed at another model", [&] { borrower->SetModel(otherModel); }, true},
        {"the old model's part made a mesh", [&] { attachGeometry(modelPart, meshGeometry()); }, true},
        {"a doing child linked under the new model",
         [&] { attachGeometry(Make("otherPart", otherModel), recording()); }, false},
        {"the borrower pointed back", [&] { borrower->SetModel(model); }, true},
        {"children with a doing grandchild copied in by AddMesh",
         [&] {
             KedoObject* holder = Make("holder");
             attachGeometry(Make("deeper", Make("inner", holder)), recording());
             mesh->AddMesh(holder);
             holder->Release();
         },
         false},
    };
    for (const auto& step : steps) {
        step.change();
        checkAll(step.what);
        EXPECT_EQ(root->SubtreeOnlyDraws(), step.rootOnlyDraws) << step.what;
    }

    // A copy keeps answers of its own: a change in it is not one in the source, nor the reverse.
    KedoObject* copy = root->Duplicate(false);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->SubtreeOnlyDraws());
    auto* copiedDeeper = static_cast<KedoObject*>(copy->Find(CalcStrCRC("deeper", 0)));
    ASSERT_NE(copiedDeeper, nullptr);
    attachGeometry(copiedDeeper, meshGeometry());
    EXPECT_TRUE(copy->SubtreeOnlyDraws());
    EXPECT_FALSE(root->SubtreeOnlyDraws());
    attachGeometry(copiedDeeper, recording());
    auto* deeper = static_cast<KedoObject*>(root->Find(CalcStrCRC("deeper", 0)));
    ASSERT_NE(deeper, nullptr);
    attachGeometry(deeper, meshGeometry());
    EXPECT_TRUE(root->SubtreeOnlyDraws());
    EXPECT_FALSE(copy->SubtreeOnlyDraws());

    copy->Release();
    walked->Release();
    for (KedoObject* o : {root, leaf, model, otherModel, spare}) o->Release();
}

// KeptStamp changes with every change an answer about a kept object reads (a child linked or
// unlinked, its watcher, its own kind or one below it, every kind at once) and with nothing that
// happens only to other objects, its parent included.
TEST(KedoObject, KeptStampFollowsTheKeptObjectsAlone) {
    struct Watcher : KedoObject::PositionWatcher {
        void PositionChanged(KedoObject*) override {}
    } watcher;
    auto attachGeometry = [](KedoObject* o, KedoGeometry* g) {
        o->AttachGeometry(g);
        if (g) g->Release();
    };
    KedoObject* root = Make("root");
    KedoObject* part = Make("part", root);
    KedoObject* other = Make("other");
    part->KeepAnswersAbout();
    KedoObject* below = nullptr;
    const struct {
        const char* what;
        std::function<void()> change;
        bool changes;
    } steps[] = {
        {"a child linked elsewhere", [&] { Make("loose", other); }, false},
        {"a watcher set elsewhere", [&] { other->SetPositionWatcher(&watcher); }, false},
        {"a geometry given elsewhere", [&] { attachGeometry(other, new (false) RecordingGeometry); }, false},
        {"the parent's geometry", [&] { attachGeometry(root, new (false) KedoMeshGeometry); }, false},
        {"the parent moved",
         [&] {
             root->SetPosition({1.0f, 2.0f, 3.0f});
         },
         false},
        {"a child linked", [&] { below = Make("below", part); }, true},
        {"a geometry below it", [&] { attachGeometry(below, new (false) RecordingGeometry); }, true},
        {"that child unlinked", [&] { below->Detach(); }, true},
        {"a watcher set", [&] { part->SetPositionWatcher(&watcher); }, true},
        {"the watcher cleared", [&] { part->SetPositionWatcher(nullptr); }, true},
        {"its own geometry", [&] { attachGeometry(part, new (false) KedoMeshGeometry); }, true},
        {"every kind at once", [] { KedoObject::AllKindsChanged(); }, true},
    };
    for (const auto& step : steps) {
        const uint32_t before = KedoObject::KeptStamp();
        step.change();
        EXPECT_EQ(KedoObject::KeptStamp() != before, step.changes) << step.what;
    }
    other->SetPositionWatcher(nullptr);
    other->Release();
    root->Release();
}

TEST(KedoObject, ScaleScalesTheSubtreeAboutTheObjectOrigin) {
    SizedObject* root = new (false) SizedObject("root");
    root->SetPosition({1.0f, 2.0f, 3.0f});
    root->dims = KedoVector4(1.0f, 2.0f, 3.0f, 4.0f);
    RecordingGeometry* g = new (false) RecordingGeometry;
    root->AttachGeometry(g);
    g->Release();
    KedoObject* child = Make("child", root);
    child->SetPosition({1.0f, 0.0f, 0.0f});
    KedoObject* grandchild = Make("grandchild", child);
    grandchild->SetPosition({0.0f, 0.0f, -1.0f});

    root->Scale(2.0f);
    ExpectVector(root->GetPosition(), 2.0f, 4.0f, 6.0f);
    ExpectVector(child->GetPosition(), 2.0f, 0.0f, 0.0f);
    ExpectVector(grandchild->GetPosition(), 0.0f, 0.0f, -2.0f);
    EXPECT_EQ(root->dims.x, 2.0f);
    EXPECT_EQ(root->dims.w, 8.0f); // all four components
    EXPECT_EQ(g->scaledBy, std::vector<float>{2.0f});
    root->Release();
}

TEST(KedoObject, CopiesShareStaticGeometryAndCloneTheRest) {
    KedoObject* root = Make("root");
    root->SetRotation({0.0f, 1.0f, 0.0f, 0.0f});
    root->SetPosition({1.0f, 2.0f, 3.0f});
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("mesh");
    root->AttachGeometry(mesh);
    KedoTransform* body = new (true) KedoTransform(root);
    body->SetName("body");
    body->SetFlags(KedoTransform::kActive);
    root->AttachTransform(body);
    body->Release();

    KedoObject* child = Make("child", root);
    RecordingGeometry* own = new (false) RecordingGeometry;
    child->AttachGeometry(own);
    own->Release();
    KedoObject* bone = Make("bone", root);
    KedoTransformContraintGeometry* constraint = new (false) KedoTransformContraintGeometry;
    bone->AttachGeometry(constraint);
    constraint->Release();

    const int meshRefs = mesh->GetRefCount();
    KedoObject* copy = root->Duplicate(false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->GetNameCRC(), root->GetNameCRC());
    EXPECT_EQ(copy->GetRotation().y, 1.0f);
    ExpectVector(copy->GetPosition(), 1.0f, 2.0f, 3.0f);

    // The static mesh is shared: one more reference, no new geometry.
    EXPECT_EQ(copy->GetGeometry(), mesh);
    EXPECT_EQ(mesh->GetRefCount(), meshRefs + 1);

    // The body is a new one for the copy, with the name and the flags.
    KedoTransform* copiedBody = copy->GetTransform();
    ASSERT_NE(copiedBody, nullptr);
    EXPECT_NE(copiedBody, body);
    EXPECT_EQ(copiedBody->GetOwner(), copy);
    EXPECT_EQ(copiedBody->GetNameCRC(), body->GetNameCRC());
    EXPECT_EQ(copiedBody->GetFlags(), KedoTransform::kActive);

    // Per-object geometries are copied and fixed up against their sources, child by child.
    KedoObject* copiedChild = copy->GetChild();
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_NE(copiedChild, child);
    auto* copiedOwn = static_cast<RecordingGeometry*>(copiedChild->GetGeometry());
    EXPECT_NE(copiedOwn, own);
    EXPECT_EQ(copiedOwn->fixedCopy, copiedChild);
    EXPECT_EQ(copiedOwn->fixedSource, child);
    KedoObject* copiedBone = copiedChild->GetSibling();
    ASSERT_NE(copiedBone, nullptr);
    EXPECT_NE(copiedBone->GetGeometry(), constraint);
    EXPECT_NE(KedoCast<KedoTransformContraintGeometry>(copiedBone->GetGeometry()), nullptr);

    copy->Release();
    EXPECT_EQ(mesh->GetRefCount(), meshRefs);
    root->Release();
    EXPECT_EQ(mesh->GetRefCount(), 1);
    mesh->Release();
}

TEST(KedoObject, AddMeshTakesPlacementDimensionsAndChildrenButNotGeometry) {
    SizedObject* source = new (false) SizedObject("source");
    source->SetRotation({0.0f, 0.0f, 1.0f, 0.0f});
    source->SetPosition({4.0f, 5.0f, 6.0f});
    source->dims = KedoVector4(1.0f, 2.0f, 3.0f, 1.0f);
    RecordingGeometry* g = new (false) RecordingGeometry;
    source->AttachGeometry(g);
    g->Release();
    KedoObject* a = Make("a", source);
    RecordingGeometry* ga = new (false) RecordingGeometry;
    a->AttachGeometry(ga);
    ga->Release();
    Make("b", source);

    SizedObject* target = new (false) SizedObject("target");
    target->AddMesh(source);
    EXPECT_EQ(target->GetRotation().z, 1.0f);
    ExpectVector(target->GetPosition(), 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(target->dims.z, 3.0f);
    EXPECT_EQ(target->GetGeometry(), nullptr);
    KedoObject* first = target->GetChild();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetSibling(), nullptr);
    EXPECT_STREQ(first->GetName(), "a");
    EXPECT_STREQ(first->GetSibling()->GetName(), "b");
    EXPECT_EQ(first->GetRefCount(), 1); // the tree's reference only
    EXPECT_EQ(static_cast<RecordingGeometry*>(first->GetGeometry())->fixedSource, a);
    target->Release();
    source->Release();
}

// The object matrix is kept with the placement rather than built when asked: after each way of
// placing an object it must still be, bit for bit, the matrix of the rotation and position.
TEST(KedoObject, ObjectMatrixFollowsEveryWayOfPlacingTheObject) {
    std::mt19937 rng(7);
    SizedObject* source = new (false) SizedObject("source");
    source->SetRotation(RandomRotation(rng));
    source->SetPosition(RandomVector(rng, 5.0f));
    KedoObject* object = Make("object");
    KedoObject* copy = nullptr;
    const struct {
        const char* what;
        std::function<KedoObject*()> place;
    } steps[] = {
        {"as constructed", [&] { return object; }},
        {"turned",
         [&] {
             object->SetRotation(RandomRotation(rng));
             return object;
         }},
        {"moved",
         [&] {
             object->SetPosition(RandomVector(rng, 5.0f));
             return object;
         }},
        {"turned again",
         [&] {
             object->SetRotation(RandomRotation(rng));
             return object;
         }},
        {"given another's rotation",
         [&] {
             const KedoVector3 before = object->GetPosition();
             object->CopyRotation(*source);
             const KedoQuaternion& q = object->GetRotation();
             const KedoQuaternion& from = source->GetRotation();
             EXPECT_EQ(std::memcmp(&q, &from, sizeof q), 0);
             const KedoVector3& after = object->GetPosition();
             EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
             return object;
         }},
        {"given a matrix",
         [&] {
             object->SetObjectMatrix(KedoMatrix(RandomRotation(rng), RandomVector(rng, 5.0f)));
             return object;
         }},
        {"scaled",
         [&] {
             object->Scale(2.5f);
             return object;
         }},
        {"given a mesh's placement",
         [&] {
             object->AddMesh(source);
             return object;
         }},
        {"duplicated", [&] { return copy = object->Duplicate(false); }},
    };
    for (const auto& step : steps) {
        const KedoObject* placed = step.place();
        const KedoMatrix expected(placed->GetRotation(), placed->GetPosition());
        const KedoMatrix actual = placed->GetObjectMatrix();
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(KedoMatrix)), 0) << step.what;
    }
    if (copy) copy->Release();
    object->Release();
    source->Release();
}

TEST(KedoObject, DestructionReleasesGeometryAndTransform) {
    KedoObject* object = Make("object");
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("mesh");
    KedoTransform* body = new (true) KedoTransform(object);
    object->AttachGeometry(mesh);
    object->AttachTransform(body);
    EXPECT_EQ(mesh->GetRefCount(), 2);
    EXPECT_EQ(body->GetRefCount(), 2);
    body->AddRef(); // keep it to look at after the object has gone
    object->Release();
    EXPECT_EQ(mesh->GetRefCount(), 1);
    EXPECT_EQ(body->Release(), 1);
    body->Release();
    mesh->Release();
}
