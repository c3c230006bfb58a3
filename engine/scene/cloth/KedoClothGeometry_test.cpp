/*
 * Takes a cloth geometry through its life: built from sheet data, copied, bound to its collision
 * spheres, drawn, scaled, and finally loaded by the mesh reader from bytes put together in memory.
 * Some tests work on the bare geometry from MakeClothGeometry, others on a ClothRig, which pairs a
 * source tree with a copied one whose cloth has been fixed up and is ready to draw. Results are
 * read from the shared physics, the test segment and the fake camera's queue. Objects and
 * geometries are reference counted, so a test gives up its creation reference once something else
 * holds the item.
 */
#include "engine/scene/cloth/KedoClothGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/KedoStartup.h"
#include "engine/scene/cloth/ClothFakes_test.h"
#include "engine/scene/objects/SceneFakes_test.h"

using namespace clothtest;

namespace {

class KedoClothGeometryTest : public testing::Test {
protected:
    // Runs before every test in the same process, so InitEngine has to accept being called again.
    void SetUp() override { KedoStartup::InitEngine(); }
};

// Drops w, so that distances between particles depend on x, y and z alone.
KedoVector3 Xyz(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

float Distance(const KedoVector3& a, const KedoVector3& b) {
    const KedoVector3 d = a - b;
    return std::sqrt(DotProduct(d, d));
}

// The reader's requests answered with the scene library's own skin and cloth kinds.
class ClothContext : public mshtest::RecordingContext {
public:
    KedoGeometry* GetGeometry(const KedoGeometryData& data) const override {
        // Only the cloth kind is built here; requests for other kinds go on to RecordingContext.
        if (data.type == KEDO_MODEL_CLOTH) return new (false) KedoClothGeometry(data);
        return RecordingContext::GetGeometry(data);
    }
};

} // namespace

TEST_F(KedoClothGeometryTest, CopiesShareThePhysicsAndDrawOneProceduralSegment) {
    KedoClothGeometry* source = MakeClothGeometry(MakeSheet(3, 3, 1.0f));
    KedoClothPhysics* physics = source->GetPhysics();
    EXPECT_EQ(physics->GetRefCount(), 1);
    EXPECT_EQ(source->GetPositions(), nullptr);
    KedoSegment* original = source->GetSegments()->GetFirst()->GetValue();

    // CreateClone is called directly, not through the duplication of an object, so CloneFixUp has
    // not run and the copy is seen as its constructor left it.
    auto* copy = static_cast<KedoClothGeometry*>(source->CreateClone(false));
    ASSERT_NE(KedoCast<KedoClothGeometry>(copy), nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetPhysics(), physics);
    // One reference for the source and one for the copy; releasing the copy below brings the count
    // back to 1.
    EXPECT_EQ(physics->GetRefCount(), 2);
    ASSERT_EQ(copy->GetSegments()->GetCount(), 1);
    auto* segment = static_cast<ClothTestSegment*>(copy->GetSegments()->GetFirst()->GetValue());
    EXPECT_NE(segment, original);
    EXPECT_TRUE(segment->IsProcedural());
    EXPECT_EQ(segment->GetMaterial()->GetRenderStates(), KedoClothGeometry::renderStatesFace);
    EXPECT_EQ(original->GetRefCount(), 1); // the copy gave its reference back
    EXPECT_EQ(source->GetSegments()->GetFirst()->GetValue(), original);
    ASSERT_NE(copy->GetPositions(), nullptr);
    // Particle 4 is the middle of the 3 by 3 sheet. It is still zero because nothing has restored
    // the rest shape yet.
    EXPECT_EQ(copy->GetPositions()[4].x, 0.0f);
    EXPECT_EQ(copy->GetVelocities()[4].y, 0.0f);

    const KedoRenderState* states = KedoClothGeometry::renderStatesFace;
    EXPECT_EQ(uint32_t(states[0].kind), 11u);
    EXPECT_EQ(states[0].value, 2);
    EXPECT_EQ(uint32_t(states[1].kind), 1u);
    EXPECT_EQ(states[1].value, 1);
    // Kind 0 is the end mark of the list.
    EXPECT_EQ(uint32_t(states[2].kind), 0u);

    copy->Release();
    EXPECT_EQ(physics->GetRefCount(), 1);
    source->Release();
}

TEST_F(KedoClothGeometryTest, TheLoadedClothIsNeverDrawn) {
    KedoClothGeometry* source = MakeClothGeometry(MakeSheet(3, 3, 1.0f));
    FakeCamera camera;
    // A null object will do, because Render returns on the missing particles before it uses any
    // argument.
    source->Render(nullptr, &camera, identityMatrix, 0);
    EXPECT_TRUE(camera.queued.empty());
    // A stamp of 0 shows that the physics has not taken a step.
    EXPECT_EQ(source->GetPhysics()->GetFrameStamp(), 0);
    auto* segment = static_cast<ClothTestSegment*>(source->GetSegments()->GetFirst()->GetValue());
    EXPECT_FALSE(segment->staticUpdated);
    source->Release();
}

TEST_F(KedoClothGeometryTest, EachVisibleDrawStepsOnceAndHandsTheSegmentTheParticles) {
    const ClothSheet sheet = MakeSheet(3, 3, 1.0f);
    ClothRig rig(sheet);
    FakeCamera camera;
    camera.SetSquareFrustum(1.0f, 100.0f);
    KedoMatrix world;
    world.position = KedoVector4(0.0f, 0.0f, 10.0f, 1.0f);

    // The flags go in as 1 so that the 0 found in the queue below can only be the result of the
    // camera test and not the caller's value passed through.
    rig.cloth->Render(rig.copyCloth, &camera, world, 1);
    ClothTestSegment& segment = rig.Segment();
    EXPECT_EQ(segment.updates, 1);
    EXPECT_EQ(segment.lastCamera, &camera);
    EXPECT_EQ(segment.lastIndices, sheet.render);
    EXPECT_EQ(segment.lastExtra, nullptr);
    EXPECT_EQ(segment.lastExtraCount, 0);
    // Each render vertex takes three floats, x, y and z, from the particle that sheet.render names
    // for it. Vertex 4, for example, fills floats 12 to 14. The values are handed over unchanged,
    // so they are compared exactly.
    for (int v = 0; v < 9; ++v)
        for (int k = 0; k < 3; ++k) {
            const KedoVector4& p = rig.cloth->GetPositions()[sheet.render[size_t(v)]];
            const KedoVector4& n = rig.cloth->GetNormals()[sheet.render[size_t(v)]];
            EXPECT_EQ(segment.positions[size_t(3 * v + k)], (&p.x)[k]);
            EXPECT_EQ(segment.normals[size_t(3 * v + k)], (&n.x)[k]);
        }
    ASSERT_EQ(camera.queued.size(), 1u);
    EXPECT_EQ(camera.queued[0].segment, &segment);
    EXPECT_EQ(camera.queued[0].object, rig.copyCloth);
    EXPECT_EQ(camera.queued[0].flags, 0u); // the camera test's result: inside
    EXPECT_EQ(rig.cloth->GetPreviousTranslation().z, 10.0f);
    EXPECT_EQ(rig.Physics().GetFrameStamp(), 1);

    // Twice in one frame is two steps.
    rig.cloth->Render(rig.copyCloth, &camera, world, 1);
    EXPECT_EQ(segment.updates, 2);
    EXPECT_EQ(rig.Physics().GetFrameStamp(), 2);

    // Out of view the cloth freezes.
    const float y = rig.cloth->GetPositions()[4].y;
    world.position = KedoVector4(0.0f, 0.0f, -50.0f, 1.0f);
    rig.cloth->Render(rig.copyCloth, &camera, world, 1);
    EXPECT_EQ(segment.updates, 2);
    EXPECT_EQ(rig.Physics().GetFrameStamp(), 2);
    EXPECT_EQ(rig.cloth->GetPositions()[4].y, y);
    EXPECT_EQ(camera.queued.size(), 2u);
    // Still 10 and not -50: a rejected draw does not record its translation.
    EXPECT_EQ(rig.cloth->GetPreviousTranslation().z, 10.0f);
}

TEST_F(KedoClothGeometryTest, RemapCollisionsGivesEachSphereNodeAConstraint) {
    // Tree in pre-order: root 0, cloth 1, bare 2, meshed 3, bone 4.
    ClothSheet sheet = MakeSheet(2, 2, 1.0f);
    // The first argument is the node index. The four spheres cover a bare node, one with a mesh,
    // one that already has a constraint, and the root, and they are not in tree order, so a sphere
    // number cannot pass for a node number.
    sheet.AddSphere(2, 1.0f, 0, 0, 0);
    sheet.AddSphere(3, 1.0f, 0, 0, 0);
    sheet.AddSphere(4, 1.0f, 0, 0, 0);
    sheet.AddSphere(0, 1.0f, 0, 0, 0);
    KedoObject* root = new (false) KedoObject("root");
    const char* names[] = {"cloth", "bare", "meshed", "bone"};
    KedoObject* nodes[4];
    // Attached in this order, nodes[i] gets index i + 1 in the tree, as the root takes 0.
    for (int i = 0; i < 4; ++i) {
        nodes[i] = new (false) KedoObject(names[i]);
        nodes[i]->Attach(root);
        nodes[i]->Release();
    }
    KedoClothGeometry* cloth = MakeClothGeometry(sheet);
    nodes[0]->AttachGeometry(cloth);
    cloth->Release();
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("mesh");
    FakeSegment* part = new (false) FakeSegment({0, 0, 0, 1, 0, 0, 0, 1, 0}, 1);
    mesh->AddSegment(part);
    part->Release();
    nodes[2]->AttachGeometry(mesh);
    mesh->Release();
    KedoTransformContraintGeometry* bone = new (false) KedoTransformContraintGeometry();
    nodes[3]->AttachGeometry(bone);
    bone->Release();

    // The cloth's own node is passed, not the root, yet the last sphere must still reach the root
    // at index 0.
    ASSERT_TRUE(cloth->RemapCollisions(nodes[0]));
    ASSERT_EQ(cloth->GetCollisionCount(), 4);
    struct Expect {
        KedoObject* node;
        // The mesh has to turn up inside its node's new constraint; the other three constraints
        // hold nothing.
        const KedoGeometry* inner; // of the node's constraint
    } expect[] = {{nodes[1], nullptr}, {nodes[2], mesh}, {nodes[3], nullptr}, {root, nullptr}};
    for (int i = 0; i < 4; ++i) {
        const auto* constraint = KedoCast<KedoTransformContraintGeometry>(expect[i].node->GetGeometry());
        ASSERT_NE(constraint, nullptr) << i;
        EXPECT_EQ(cloth->GetCollisionGeometry(i), constraint) << i;
        EXPECT_EQ(constraint->GetInnerGeometry(), expect[i].inner) << i;
    }
    EXPECT_EQ(nodes[3]->GetGeometry(), bone); // an existing constraint stays
    root->Release();
}

TEST_F(KedoClothGeometryTest, RemapCollisionsRefusesSpheresOffTheTree) {
    // The tree below has three nodes, so index 3 is the first one outside it, and index 1 is the
    // node that carries the cloth.
    struct Case {
        const char* what;
        uint32_t objectIndex;
        const char* message;
    } cases[] = {
        {"past the tree", 3, "rides on node 3 of a tree of 3"},
        {"far past the tree", 5000, "rides on node 5000"},
        {"on the cloth's own node", 1, "the cloth's own node"},
    };
    for (const Case& c : cases) {
        ClothSheet sheet = MakeSheet(2, 2, 1.0f);
        sheet.AddSphere(c.objectIndex, 1.0f, 0, 0, 0);
        KedoObject* root = new (false) KedoObject("root");
        KedoObject* node = new (false) KedoObject("cloth");
        KedoObject* other = new (false) KedoObject("other");
        node->Attach(root);
        other->Attach(root);
        KedoClothGeometry* cloth = MakeClothGeometry(sheet);
        node->AttachGeometry(cloth);
        cloth->Release();
        // The refusal is told apart by its message, which Report writes to stderr.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(cloth->RemapCollisions(node)) << c.what;
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << ": " << messages;
        // The cloth must still sit directly on its node, not inside a constraint.
        EXPECT_EQ(node->GetGeometry(), cloth) << c.what;
        // This test kept its own references to the children, so they are released here as well as
        // the root.
        node->Release();
        other->Release();
        root->Release();
    }
}

TEST_F(KedoClothGeometryTest, CloneFixUpBindsTheCopysNodesAndRestoresTheRestShape) {
    ClothSheet sheet = MakeSheet(3, 3, 1.0f);
    sheet.AddSphere(2, 1.0f, 0, 0, 0);
    ClothRig rig(sheet);
    ASSERT_TRUE(rig.remapped);
    // The bone is the second child of the rig's root, index 2 in the tree, which is the index the
    // sphere names.
    const KedoGeometry* sourceBone = rig.root->GetChild()->GetSibling()->GetGeometry();
    EXPECT_EQ(rig.source->GetCollisionGeometry(0), sourceBone);
    // The copied bone must have a constraint of its own; were it shared, the next check could not
    // tell a rebound sphere from one still tied to the source.
    ASSERT_NE(rig.copyBone->GetGeometry(), sourceBone);
    EXPECT_EQ(rig.cloth->GetCollisionGeometry(0), rig.copyBone->GetGeometry());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(rig.cloth->GetPositions()[i].x, rig.Physics().GetRestPositions()[i].x) << i;
        EXPECT_EQ(rig.cloth->GetPositions()[i].z, rig.Physics().GetRestPositions()[i].z) << i;
        // A flat sheet at rest has normals pointing straight up; the tolerance leaves room for
        // rounding.
        EXPECT_NEAR(rig.cloth->GetNormals()[i].y, 1.0f, 1e-6f) << i;
    }

    // A copy of the cloth node alone has no bone: its sphere stays unbound and takes no part.
    KedoObject* lone = rig.copyCloth->Duplicate(false);
    auto* loneCloth = static_cast<KedoClothGeometry*>(lone->GetGeometry());
    EXPECT_EQ(loneCloth->GetCollisionGeometry(0), nullptr);
    FakeCamera camera;
    // Thirty draws make half a second of simulated time, enough for an error from the unbound
    // sphere to spread into the particles.
    for (int step = 0; step < 30; ++step) loneCloth->Render(lone, &camera, identityMatrix, 0);
    // The work sphere of an unbound slot has a squared radius of zero, so it cannot push a
    // particle.
    EXPECT_EQ(loneCloth->GetPhysics()->GetWorkSpheres()[0].radiusSquared, 0.0f);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::isfinite(loneCloth->GetPositions()[i].y)) << i;
    lone->Release();
}

TEST_F(KedoClothGeometryTest, WithoutSpheresThereIsNothingToBind) {
    ClothRig rig(MakeSheet(2, 2, 1.0f));
    EXPECT_TRUE(rig.remapped);
    EXPECT_EQ(rig.source->GetCollisionCount(), 0);
    EXPECT_EQ(rig.cloth->GetCollisionCount(), 0);
    // With no sphere naming it, the bone node is not given a constraint.
    EXPECT_EQ(rig.root->GetChild()->GetSibling()->GetGeometry(), nullptr);
    EXPECT_EQ(rig.cloth->GetPositions()[3].x, 1.0f); // rest shape restored all the same
}

TEST_F(KedoClothGeometryTest, ScaleScalesTheSharedPhysicsButNotTheParticles) {
    ClothSheet sheet = MakeSheet(2, 2, 1.0f);
    sheet.AddSphere(2, 1.5f, 1, 2, 3);
    ClothRig rig(sheet);
    const float x = rig.cloth->GetPositions()[3].x;
    // Scaled through the source but checked through the rig's physics, which the copy shares.
    rig.source->Scale(2.0f);
    const KedoClothPhysics& physics = rig.Physics();
    EXPECT_EQ(physics.GetRestPositions()[3].x, 2.0f);
    EXPECT_EQ(physics.GetRestPositions()[3].z, 2.0f);
    EXPECT_EQ(physics.GetRestPositions()[3].w, 1.0f);
    EXPECT_EQ(physics.GetFibers()[0].restLength, 2.0f);
    // The length limit follows the rest length: 2 times 1.02, or 2.04.
    EXPECT_EQ(physics.GetFibers()[0].maxLength, 2.0f * 1.02f);
    // Both sphere arrays have to be scaled. The radius goes from 1.5 to 3, so its square goes from
    // 2.25 to 9, a factor of 4 and not 2.
    for (const KedoClothPhysics::CollisionStruct* s :
         {physics.GetSourceSpheres(), physics.GetWorkSpheres()}) {
        EXPECT_EQ(s->radius, 3.0f);
        EXPECT_EQ(s->radiusSquared, 9.0f);
        EXPECT_EQ(s->centre.x, 2.0f);
        EXPECT_EQ(s->centre.y, 4.0f);
        EXPECT_EQ(s->centre.z, 6.0f);
    }
    EXPECT_EQ(rig.cloth->GetPositions()[3].x, x);
}

// A sheet hung by two corners drops for two seconds onto a sphere below it.
TEST_F(KedoClothGeometryTest, ASheetPinnedAtTwoCornersDropsOntoASphere) {
    // Twenty particles make 19 gaps of 0.25, a side of 4.75 with its middle at 2.375, which is the
    // x given to the bone below.
    constexpr int kSide = 20;
    constexpr float kSpacing = 0.25f;
    constexpr float kRadius = 0.75f;
    ClothSheet sheet = MakeSheet(kSide, kSide, kSpacing);
    sheet.fixed = {sheet.Particle(0, 0), sheet.Particle(kSide - 1, 0)};
    sheet.AddSphere(2, kRadius, 0, 0, 0); // at the bone's origin
    ClothRig rig(sheet);
    ASSERT_TRUE(rig.remapped);
    const int n = kSide * kSide;
    const KedoClothPhysics& physics = rig.Physics();

    // The bone sits under the middle of the sheet; it is drawn once first, as in an earlier frame.
    FakeCamera camera;
    KedoMatrix boneWorld;
    // With a radius of 0.75 the top of the sphere is at y = -0.75, so the sheet falls freely
    // before it meets it.
    boneWorld.position = KedoVector4(2.375f, -1.5f, 1.25f, 1.0f);
    // The local position has to match boneWorld: the first draw uses the matrix, while later ones
    // through RenderAll start from this position under an identity world.
    rig.copyBone->SetPosition(KedoVector3(2.375f, -1.5f, 1.25f));
    // The sphere follows the matrix its constraint recorded at its last draw, so without this one
    // the first cloth step might have no drawn position to use.
    rig.copyBone->Render(&camera, boneWorld, 0);

    float largest = 1.0f;
    int touchedSteps = 0;
    // 120 draws of 1/60 s each make the two seconds.
    for (int step = 0; step < 120; ++step) {
        rig.copy->RenderAll(&camera, identityMatrix, 0);
        const KedoVector4* p = rig.cloth->GetPositions();
        // Pinned particles are compared exactly, as no step may move them at all.
        for (int f : sheet.fixed) {
            EXPECT_EQ(p[f].x, physics.GetRestPositions()[f].x) << step;
            EXPECT_EQ(p[f].y, physics.GetRestPositions()[f].y) << step;
            EXPECT_EQ(p[f].z, physics.GetRestPositions()[f].z) << step;
        }
        const KedoVector3 centre = Xyz(physics.GetWorkSpheres()[0].centre);
        bool touched = false;
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(std::isfinite(p[i].x) && std::isfinite(p[i].y) && std::isfinite(p[i].z))
                << step << " " << i;
            // An inverse mass of zero marks a pinned particle, which the sphere cannot push away.
            // The others may be inside by rounding alone: the least distance allowed is 0.7499925
            // for a radius of 0.75.
            if (physics.GetInverseMasses()[i] > 0.0f) {
                EXPECT_GE(Distance(Xyz(p[i]), centre), kRadius * (1.0f - 1e-5f)) << step << " " << i;
            }
            // A stamp equal to the current frame stamp means a touch in this very step; those left
            // by earlier steps no longer match.
            touched = touched || physics.GetTouchStamps()[i] == physics.GetFrameStamp();
        }
        touchedSteps += touched ? 1 : 0;
        // Fibres are stored in twin pairs, so a step of two visits each connection once, with the
        // twin giving the particle at the other end.
        for (int k = 0; k < physics.GetFiberCount(); k += 2) {
            const KedoClothPhysics::FabricFiber& f = physics.GetFibers()[k];
            // A ratio of 1 is the rest length. The maximum starts at 1, so compressed fibres do
            // not show in it.
            const float stretch = Distance(Xyz(p[f.twin->particle]), Xyz(p[f.particle])) / f.restLength;
            largest = stretch > largest ? stretch : largest;
        }
    }
    // Without a touch, the distance check above would pass for a sheet that missed the sphere
    // altogether.
    EXPECT_GT(touchedSteps, 0); // the sheet reached the sphere
    // This particle is in the middle of the edge opposite the pinned corners.
    EXPECT_LT(rig.cloth->GetPositions()[sheet.Particle(kSide / 2, kSide - 1)].y, -1.0f); // it fell
    // Projection holds a fibre to 102 % of its rest length, but fibres around a projected one are
    // requeued only beyond 0.01 units more (here 4 % of 0.25), and the drop onto the sphere briefly
    // stretches further; the bound is a margin over what this drop gives, to catch a cloth that
    // tears apart or stops being held.
    std::printf("largest fibre stretch over 120 steps: %.4f of the rest length\n", double(largest));
    RecordProperty("largest_stretch", std::to_string(largest));
    // For a rest length of 0.25 this allows up to 0.2875, while projection alone aims at 0.255.
    EXPECT_LT(largest, 1.15f);
}

TEST_F(KedoClothGeometryTest, TheReaderBuildsAndBindsCloth) {
    using namespace mshtest;
    ClothSheet sheet = MakeSheet(3, 3, 1.0f);
    sheet.fixed = {0};
    sheet.AddSphere(2, 0.5f, 0, 0, 0); // tree: root 0, flag 1, pole 2
    // The pole already has the constraint kind, so binding can use its geometry as it is.
    const std::string pole = Model("pole", "", Chunk("MTYP", U32(KEDO_MODEL_CONSTRAINT)));
    // Builds the whole file from a given sheet, so the spoilt files below differ from the good one
    // in their cloth data alone.
    auto file = [&](const ClothSheet& s) {
        return Mesh(Chunk("MODL", Chunk("MTYP", U32(KEDO_MODEL_CLOTH)) + Name("flag") +
                                      Geometry(Segment(Triangle()) + ClothChunk(s))) +
                    pole);
    };
    ClothContext context;
    std::string messages;
    KedoObject* root = LoadBytes(file(sheet), &context, &messages);
    ASSERT_NE(root, nullptr) << messages;
    auto* cloth = KedoCast<KedoClothGeometry>(FindNamed(root, "flag")->GetGeometry());
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->GetPhysics()->GetParticleCount(), 9);
    // The test never calls RemapCollisions, so this binding was made during the load.
    EXPECT_EQ(cloth->GetCollisionGeometry(0), FindNamed(root, "pole")->GetGeometry());
    root->Release();

    // Broken edges are refused while the cloth chunk is read. A sphere index of 3 is one past the
    // last of the three nodes and is refused at binding, so its message names the model and not
    // the chunk.
    struct Case {
        const char* what;
        void (*spoil)(ClothSheet&);
        const char* message;
    } cases[] = {
        {"half-edge cycles that do not close", [](ClothSheet& s) { s.edges[0].next = s.edges[2].next; },
         "chunk \"CLTH\""},
        {"twins out of their pairs", [](ClothSheet& s) { s.edges[0].twin = 2; }, "chunk \"CLTH\""},
        {"a sphere on a node past the tree", [](ClothSheet& s) { s.volumes[0].objectIndex = 3; },
         "model \"flag\" cannot bind"},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so one case's damage does not carry over into the next.
        ClothSheet bad = sheet;
        c.spoil(bad);
        EXPECT_EQ(LoadBytes(file(bad), &context, &messages), nullptr) << c.what;
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << ": " << messages;
    }
}
