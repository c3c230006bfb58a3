/*
 * Builds small object trees by hand, binds a skin to their bones and compares the resulting
 * palette, envelopes and skinned points with values worked out on paper. Most tests follow one
 * path: a tree is made, RemapEnvelops records the inverse placements, bones are moved, and drawing
 * turns bone matrices into palette entries. Since a skin reads the matrices its bones were last
 * drawn with, tests that look at the palette after drawing a whole tree draw it twice. Node
 * indices in the envelope lists count the tree in pre-order, so the shape of a fixture and the
 * numbers in its tests must change together.
 */
#include "engine/scene/cloth/KedoSkinGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/mesh/MSHBuilder_test.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/SceneFakes_test.h"

namespace {

class KedoSkinGeometryTest : public testing::Test {
protected:
    // The framework makes a new fixture for each test, so the engine start-up runs again before
    // every one of them in the same process; nothing here shuts it down in between.
    void SetUp() override { KedoStartup::InitEngine(); }
};

// The caller receives the one reference made by new and must release it. The segment's own
// reference is dropped at once because the mesh keeps the segment after AddSegment.
KedoMeshGeometry* MeshWithOneSegment() {
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("body");
    FakeSegment* segment = new (false) FakeSegment({0, 0, 0, 1, 0, 0, 0, 1, 0}, 1);
    mesh->AddSegment(segment);
    segment->Release();
    return mesh;
}

KedoSkinGeometry* MakeSkin(const std::vector<uint32_t>& envelopes, KedoGeometry* source) {
    // The data only borrows the vector's storage. The constructor copies the indices into its own
    // array, so the vector may go away afterwards. An empty vector gives a count of 0, and the
    // constructor then returns before it allocates a palette or a base pose.
    KedoGeometryData data{KEDO_MODEL_SKIN, int(envelopes.size()), envelopes.data(), nullptr, source};
    return new (false) KedoSkinGeometry(data);
}

void ExpectMatrixNear(const KedoMatrix& a, const KedoMatrix& b, const std::string& what) {
    // Entries are compared one by one with a tolerance, because products and inverses of float
    // matrices with quarter turns do not come out exact.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), 1e-5f) << what << " " << r << "," << c;
}

// A skinned figure: root 0, skin 1, pelvis 2 (a bone at (0, 1, 0)), spine 3 (a bone under the pelvis
// at (0, 0.5, 0), turned a quarter about y), plain 4 (no geometry), arm 5 (a bone under the root).
struct Figure {
    // The destructor releases root alone. The other pointers, the skin included, are borrowed from
    // the tree and die with it.
    KedoObject* root;
    KedoObject* skinNode;
    KedoObject* pelvis;
    KedoObject* spine;
    KedoObject* arm;
    KedoSkinGeometry* skin;

    explicit Figure(const std::vector<uint32_t>& envelopes) {
        root = new (false) KedoObject("root");
        // The order of the Add calls fixes the envelope numbers. Pre-order visits spine right
        // after pelvis, its parent, so plain becomes 4 and arm 5. A node inserted before the arm
        // would shift the arm's index and break the lists {2, 3, 5} used below.
        skinNode = Add(root, "skin", false);
        pelvis = Add(root, "pelvis", true);
        spine = Add(pelvis, "spine", true);
        Add(root, "plain", false);
        arm = Add(root, "arm", true);
        pelvis->SetPosition(KedoVector3(0.0f, 1.0f, 0.0f));
        spine->SetPosition(KedoVector3(0.0f, 0.5f, 0.0f));
        // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both
        // 0.70710678: the first goes to y, the second to w.
        spine->SetRotation(KedoQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));
        arm->SetPosition(KedoVector3(-0.4f, 1.3f, 0.0f));
        KedoMeshGeometry* mesh = MeshWithOneSegment();
        skin = MakeSkin(envelopes, mesh);
        // The skin holds its own reference to the mesh, and the node one to the skin, so both
        // local references can be dropped here while the pointer in the figure stays usable.
        mesh->Release();
        skinNode->AttachGeometry(skin);
        skin->Release();
    }
    ~Figure() { root->Release(); }
    Figure(const Figure&) = delete;
    Figure& operator=(const Figure&) = delete;

    static KedoObject* Add(KedoObject* parent, const char* name, bool bone) {
        KedoObject* node = new (false) KedoObject(name);
        node->Attach(parent);
        // The parent holds the node from Attach on, so the returned pointer is borrowed. Releasing
        // before Attach would destroy the node.
        node->Release();
        // Carrying this geometry is what makes a node a bone: RemapEnvelops lists nodes by that
        // type, and a node without it leaves a null entry at its index, which is refused.
        if (bone) {
            KedoTransformContraintGeometry* g = new (false) KedoTransformContraintGeometry();
            node->AttachGeometry(g);
            g->Release();
        }
        return node;
    }
};

// Blend records over positions for SkinPositions.
struct Vertices {
    std::vector<float> positions;
    std::vector<KedoWeight> blends;
    // The record points into the two vectors, so it sees later writes to their elements but must
    // not be used after either vector reallocates.
    KedoVertexRecord Record() {
        KedoVertexRecord r{};
        r.streams[KEDO_STREAM_POSITION] = {positions.data(), 3, 3, int(positions.size() / 3)};
        // SkinPositions counts strides in units of four bytes: 3 steps over one xyz position, and
        // 4 becomes 16 bytes, the step from one blend record to the next.
        r.streams[KEDO_STREAM_WEIGHTS] = {blends.data(), 4, 4, int(blends.size())};
        return r;
    }
};

KedoMatrix Translation(float x, float y, float z) {
    // A default matrix is the identity, so setting the position row is enough for a pure
    // translation.
    KedoMatrix m;
    m.position = KedoVector4(x, y, z, 1.0f);
    return m;
}

} // namespace

TEST_F(KedoSkinGeometryTest, ConstructionKeepsTheEnvelopesAndSetsThePaletteShader) {
    KedoMeshGeometry* mesh = MeshWithOneSegment();
    KedoSkinGeometry* skin = MakeSkin({2, 3}, mesh);
    EXPECT_EQ(skin->GetInnerGeometry(), mesh);
    // The palette shader is set on the inner mesh, not on the skin, since the mesh is what queues
    // the segments.
    EXPECT_EQ(mesh->GetSegmentShaderFunction(), &KedoSkinGeometry::SetMatrixPalette);
    EXPECT_TRUE(skin->IsTypeID(KedoTransformContraintGeometry::rtti));
    EXPECT_TRUE(skin->IsTypeID(KedoProceduralGeometry::rtti));
    EXPECT_STREQ(skin->GetTypeName(), "<Unknown>");
    ASSERT_EQ(skin->GetEnvelopeCount(), 2);
    EXPECT_EQ(skin->GetEnvelope(0), nullptr);
    // Palette entries are constructed as identity, so a skin that was never drawn still has
    // defined matrices.
    ExpectMatrixNear(skin->GetPalette()[1], identityMatrix, "palette");
    EXPECT_EQ(skin->GetBasePose()->GetRefCount(), 1);
    skin->Release();

    // This mesh has no segment, and the skin does not take it as its inner geometry. The null base
    // pose comes from the empty envelope list instead.
    KedoMeshGeometry* empty = new (false) KedoMeshGeometry("empty");
    skin = MakeSkin({}, empty);
    EXPECT_EQ(skin->GetInnerGeometry(), nullptr);
    EXPECT_EQ(skin->GetEnvelopeCount(), 0);
    EXPECT_EQ(skin->GetBasePose(), nullptr);
    skin->Release();
    empty->Release();
    mesh->Release();
}

TEST_F(KedoSkinGeometryTest, RemapEnvelopsBindsBonesAndTheirInversePlacement) {
    Figure figure({2, 3, 5});
    ASSERT_TRUE(figure.skin->RemapEnvelops(figure.skinNode));
    KedoObject* bones[] = {figure.pelvis, figure.spine, figure.arm};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(figure.skin->GetEnvelope(i), bones[i]->GetGeometry()) << i;
        // The skin node and the root stand at the origin, so the object's frame is the world and
        // the base pose is the plain inverse of the bone's world matrix. For the pelvis at (0, 1,
        // 0) it is a move by (0, -1, 0).
        ExpectMatrixNear(figure.skin->GetBasePose()->GetMatrices()[i] * bones[i]->GetWorldMatrix(),
                         identityMatrix, "base pose " + std::to_string(i));
    }
}

TEST_F(KedoSkinGeometryTest, RemapEnvelopsRefusesListsItCannotDrawSafely) {
    // These 65 entries also repeat node 2, but the count is checked before any index is looked at,
    // so the message is about the palette and not about the order.
    std::vector<uint32_t> tooMany(KedoSkinGeometry::kMaxPalette + 1, 2);
    struct Case {
        const char* what;
        std::vector<uint32_t> envelopes;
        const char* message;
    } cases[] = {
        {"more envelopes than the palette holds", tooMany, "65 envelopes, more than the palette's 64"},
        {"an index past the tree", {2, 6}, "envelope 1 names node 6 of a tree of 6"},
        {"an index past the scratch list", {5000}, "names node 5000"},
        {"a node that is not a bone", {2, 4}, "node 4, which is not a bone"},
        {"bones out of tree order", {3, 2}, "envelope 1 (node 2) is not after"},
        {"a bone twice", {2, 2}, "envelope 1 (node 2) is not after"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh figure because a refusal can come after some envelopes were
        // bound: with {2, 6}, envelope 0 already has its bone when envelope 1 fails.
        Figure figure(c.envelopes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(figure.skin->RemapEnvelops(figure.skinNode)) << c.what;
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << ": " << messages;
    }

    // A tree larger than the scratch list.
    Figure big({2});
    // With the figure's own 6 nodes the tree has 2054, over the limit of 2048. The nodes are
    // counted before the scratch list is filled, so the list is never overrun.
    for (int i = 0; i < KedoSkinGeometry::kMaxTreeNodes; ++i) Figure::Add(big.root, nullptr, false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(big.skin->RemapEnvelops(big.skinNode));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("more than 2048"), std::string::npos);
}

TEST_F(KedoSkinGeometryTest, BonesAtRestDrawTheSkinWhereItsObjectIsWhereverTheTreeWasAtLoad) {
    // The mesh reader binds while the root still stands at the file's bounding box and the skin's
    // object has a placement of its own; the entity is placed elsewhere afterwards.
    Figure figure({2, 3, 5});
    // This offset is part of both the skin object's and the bones' world placements, so it cancels
    // out when a bone is expressed in the object's frame. Recording plain world inverses would
    // leave it in the palette.
    figure.root->SetPosition(KedoVector3(0.0f, 0.96f, 0.0f));
    figure.skinNode->SetPosition(KedoVector3(0.5f, 0.0f, 0.0f));
    figure.skinNode->SetRotation(KedoQuaternion(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    ASSERT_TRUE(figure.skin->RemapEnvelops(figure.skinNode));
    figure.root->SetPosition(KedoVector3(5.0f, 0.0f, -2.0f));
    FakeCamera camera;
    const KedoMatrix world = figure.root->GetObjectMatrix();
    figure.root->RenderAll(&camera, world, 0);
    // The first pass builds the palette from older bone matrices, because the skin comes before
    // the bones in the tree, and then updates the bones. This second pass uses the updated ones.
    // An entry is then the inverse relative placement times the bone's present matrix, which for a
    // bone at rest is the skin object's own world matrix.
    figure.root->RenderAll(&camera, world, 0);
    for (int i = 0; i < 3; ++i)
        ExpectMatrixNear(figure.skin->GetPalette()[i], figure.skinNode->GetWorldMatrix(),
                         "entry " + std::to_string(i));
}

TEST_F(KedoSkinGeometryTest, ThePaletteFollowsTheBonesAndSkinnedVerticesFollowThePalette) {
    Figure figure({2, 3, 5});
    ASSERT_TRUE(figure.skin->RemapEnvelops(figure.skinNode));
    FakeCamera camera;
    // The skin is drawn before the bones in the tree: it uses where they were last drawn.
    figure.root->RenderAll(&camera, identityMatrix, 0);
    figure.root->RenderAll(&camera, identityMatrix, 0);
    for (int i = 0; i < 3; ++i)
        ExpectMatrixNear(figure.skin->GetPalette()[i], identityMatrix, "bones at rest " + std::to_string(i));

    // The spine turns back and rises by 0.25; the arm moves along x.
    figure.spine->SetRotation(KedoQuaternion());
    // Under the pelvis at height 1 this puts the spine at 1.75, up from 1.5 at load.
    figure.spine->SetPosition(KedoVector3(0.0f, 0.75f, 0.0f));
    figure.arm->SetPosition(KedoVector3(-0.6f, 1.3f, 0.0f));
    figure.root->RenderAll(&camera, identityMatrix, 0);
    figure.root->RenderAll(&camera, identityMatrix, 0);
    const KedoMatrix* palette = figure.skin->GetPalette();
    ExpectMatrixNear(palette[0], identityMatrix, "pelvis still");

    // The camera gets the palette through the segment shader of the skin's items.
    const KedoRenderItem& item = camera.queued.back();
    EXPECT_EQ(item.shader, &KedoSkinGeometry::SetMatrixPalette);
    item.shader(&camera, item);
    EXPECT_EQ(camera.worldCount, 3);
    // The addresses are equal: the camera is handed the skin's own array, which the next draw of
    // the skin rewrites.
    EXPECT_EQ(camera.worldMatrix, palette);

    // A vertex bound wholly to one bone moves as that bone moved; one shared half and half moves
    // halfway between.
    Vertices v;
    v.positions = {0.1f, 1.6f, 0.0f, -0.4f, 1.0f, 0.2f, 0.1f, 1.6f, 0.0f};
    // The fourth weight is not stored but derived as 1 minus the other three. It is 0 in all three
    // records, so the fourth index has no effect here.
    v.blends = {{{0, 1, 0}, {0, 1, 0, 0}}, {{0, 0, 1}, {0, 1, 2, 0}}, {{0.5f, 0.5f, 0}, {0, 1, 2, 2}}};
    KedoVector3 out[3];
    KedoSkinGeometry::SkinPositions(palette, 3, v.Record(), 3, out);
    // The spine stood at height 1.5 turned a quarter about y (its x axis along world -z, its z axis
    // along world x): the point (0.1, 1.6, 0) lay at (0, 0.1, 0.1) in its frame. Unturned at height
    // 1.75, that is (0, 1.85, 0.1).
    EXPECT_NEAR(out[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(out[0].y, 1.85f, 1e-5f);
    EXPECT_NEAR(out[0].z, 0.1f, 1e-5f);
    EXPECT_NEAR(out[1].x, -0.6f, 1e-5f); // the arm moved by -0.2 in x
    EXPECT_NEAR(out[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(out[1].z, 0.2f, 1e-5f);
    // Halves of the still point (0.1, 1.6, 0) and the spine's result (0, 1.85, 0.1): x is 0.05, y
    // is 0.8 + 0.925 = 1.725 and z is 0.05.
    EXPECT_NEAR(out[2].x, 0.05f, 1e-5f); // half pelvis (still), half spine
    EXPECT_NEAR(out[2].y, 1.725f, 1e-5f);
    EXPECT_NEAR(out[2].z, 0.05f, 1e-5f);
}

TEST_F(KedoSkinGeometryTest, ASkinOutOfViewBuildsNoPaletteAndDrawsNothing) {
    Figure figure({2});
    ASSERT_TRUE(figure.skin->RemapEnvelops(figure.skinNode));
    KedoMatrix moved = Translation(0.0f, 5.0f, 0.0f);
    // Drawing the bone directly gives it the matrix the palette will read, at height 5, without
    // drawing the tree. The skin itself has not been drawn yet.
    figure.pelvis->GetGeometry()->Render(figure.pelvis, nullptr, moved, 0);
    FakeCamera camera;
    camera.SetSquareFrustum(1.0f, 100.0f);
    figure.skin->Render(figure.skinNode, &camera, Translation(0.0f, 0.0f, -50.0f), 1);
    EXPECT_TRUE(camera.queued.empty());
    // Render returns on rejection before it touches the palette, so the entry is still the
    // identity although the bone has moved.
    ExpectMatrixNear(figure.skin->GetPalette()[0], identityMatrix, "untouched");
    figure.skin->Render(figure.skinNode, &camera, Translation(0.0f, 0.0f, 10.0f), 1);
    EXPECT_EQ(camera.queued.size(), 1u);
    // The base pose moves by -1, the inverse of the pelvis at height 1, and the bone's last matrix
    // by 5, which makes 4.
    EXPECT_NEAR(figure.skin->GetPalette()[0].position.y, 4.0f, 1e-5f);
}

TEST_F(KedoSkinGeometryTest, ASkinWithoutEnvelopesDrawsItsMeshAsItIs) {
    KedoMeshGeometry* mesh = MeshWithOneSegment();
    KedoSkinGeometry* skin = MakeSkin({}, mesh);
    KedoObject* node = new (false) KedoObject("skin");
    node->AttachGeometry(skin);
    // With no envelopes there is nothing to bind, and RemapEnvelops succeeds before it looks at
    // the tree.
    EXPECT_TRUE(skin->RemapEnvelops(node));
    FakeCamera camera;
    node->Render(&camera, identityMatrix, 0);
    ASSERT_EQ(camera.queued.size(), 1u);
    // The shader still finds a skin on the item's object, so it passes a palette of 0 matrices
    // instead of falling back to the mesh's own shader.
    camera.queued[0].shader(&camera, camera.queued[0]);
    EXPECT_EQ(camera.worldCount, 0);
    node->Release();
    skin->Release();
    mesh->Release();
}

TEST_F(KedoSkinGeometryTest, ACopyHasItsOwnEnvelopesBoundToItsOwnTree) {
    Figure figure({2, 3, 5});
    ASSERT_TRUE(figure.skin->RemapEnvelops(figure.skinNode));
    KedoObject* copy = figure.root->Duplicate(false);
    KedoObject* copySkinNode = copy->GetChild();
    KedoObject* copyPelvis = copySkinNode->GetSibling();
    KedoObject* copySpine = copyPelvis->GetChild();
    // Two steps, because the plain node stands between the pelvis and the arm. The spine is a
    // child of the pelvis and not in this sibling chain.
    KedoObject* copyArm = copyPelvis->GetSibling()->GetSibling();
    auto* copySkin = KedoCast<KedoSkinGeometry>(copySkinNode->GetGeometry());
    ASSERT_NE(copySkin, nullptr);
    ASSERT_NE(copySkin, figure.skin);
    EXPECT_EQ(copySkin->GetInnerGeometry(), figure.skin->GetInnerGeometry());
    EXPECT_EQ(copySkin->GetBasePose(), figure.skin->GetBasePose());
    // One reference from each skin. Sharing works because the load placements are the same for
    // both, while palettes and envelopes differ per tree.
    EXPECT_EQ(figure.skin->GetBasePose()->GetRefCount(), 2);
    ASSERT_EQ(copySkin->GetEnvelopeCount(), 3);
    KedoObject* copyBones[] = {copyPelvis, copySpine, copyArm};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copySkin->GetEnvelope(i), copyBones[i]->GetGeometry()) << i;
        EXPECT_NE(copySkin->GetEnvelope(i), figure.skin->GetEnvelope(i)) << i;
    }
    EXPECT_NE(copySkin->GetPalette(), figure.skin->GetPalette());

    // Moving the copy's arm moves only the copy's palette.
    copyArm->SetPosition(KedoVector3(0.0f, 1.3f, 0.0f));
    FakeCamera camera;
    // Two frames, so that each skin's second draw sees the bone matrices left by the first.
    for (int frame = 0; frame < 2; ++frame) {
        figure.root->RenderAll(&camera, identityMatrix, 0);
        copy->RenderAll(&camera, identityMatrix, 0);
    }
    // The arm stood at x = -0.4 at load and the copy's is now at 0, so the entry moves by 0.4. The
    // original's arm did not move and its entry stays at 0.
    EXPECT_NEAR(copySkin->GetPalette()[2].position.x, 0.4f, 1e-5f);
    EXPECT_NEAR(figure.skin->GetPalette()[2].position.x, 0.0f, 1e-5f);

    // A copy of the skin node alone finds none of its bones: it draws with the palette it has.
    KedoObject* lone = copySkinNode->Duplicate(false);
    auto* loneSkin = static_cast<KedoSkinGeometry*>(lone->GetGeometry());
    ASSERT_EQ(loneSkin->GetEnvelopeCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loneSkin->GetEnvelope(i), nullptr) << i;
    lone->Render(&camera, identityMatrix, 0);
    ExpectMatrixNear(loneSkin->GetPalette()[0], identityMatrix, "lone copy");
    lone->Release();
    copy->Release();
}

TEST_F(KedoSkinGeometryTest, ScalingMovesTheSharedBasePose) {
    Figure figure({2});
    ASSERT_TRUE(figure.skin->RemapEnvelops(figure.skinNode));
    KedoObject* copy = figure.root->Duplicate(false);
    auto* copySkin = static_cast<KedoSkinGeometry*>(copy->GetChild()->GetGeometry());
    figure.skin->Scale(2.0f);
    const KedoMatrix& base = copySkin->GetBasePose()->GetMatrices()[0];
    // Scaling the original doubles the recorded -1, and the copy reads the same array. Only the
    // translation is scaled: w is set back to 1 and the axes keep their length.
    EXPECT_NEAR(base.position.y, -2.0f, 1e-6f);
    EXPECT_EQ(base.position.w, 1.0f);
    EXPECT_EQ(base.right.x, 1.0f);
    copy->Release();
}

TEST_F(KedoSkinGeometryTest, SkinPositionsBlendsFourInfluences) {
    // Pure translations with different offsets show in each result which entries contributed and
    // by how much.
    const KedoMatrix palette[4] = {Translation(1, 0, 0), Translation(0, 2, 0), Translation(0, 0, 4),
                                   Translation(8, 8, 8)};
    Vertices v;
    v.positions = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    v.blends = {
        {{1, 0, 0}, {0, 1, 2, 3}},        // entry 0 alone
        {{0.5f, 0.25f, 0}, {0, 1, 2, 3}}, // 0.5 of 0, 0.25 of 1, none of 2, the rest (0.25) of 3
        {{0, 0, 0}, {0, 0, 0, 9}},        // everything on an entry past the palette: nothing
        {{0.5f, 0, 0}, {1, 0, 0, 1}},     // halves of one entry
    };
    KedoVector3 out[4];
    KedoSkinGeometry::SkinPositions(palette, 4, v.Record(), 4, out);
    // The second vertex gets x = 1 + 0.5 * 1 + 0.25 * 8 = 3.5, and z = 3 because entry 2 has
    // weight 0. The third is the zero vector and not its input position: index 9 is past the
    // palette of 4, so its whole weight is skipped. In the fourth both halves use entry 1, giving
    // y = 1 + 2.
    const KedoVector3 expect[4] = {{2, 1, 1}, {1 + 0.5f + 2, 1 + 0.5f + 2, 1 + 2}, {0, 0, 0}, {1, 3, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[i].x, expect[i].x) << i;
        EXPECT_FLOAT_EQ(out[i].y, expect[i].y) << i;
        EXPECT_FLOAT_EQ(out[i].z, expect[i].z) << i;
    }

    KedoVertexRecord plain = v.Record();
    plain.streams[KEDO_STREAM_WEIGHTS] = {};
    // Element 4 is the y of vertex 1. The record was taken earlier but points at this storage, so
    // the copied position shows the new value.
    v.positions[4] = 7.0f;
    KedoSkinGeometry::SkinPositions(palette, 4, plain, 2, out);
    EXPECT_EQ(out[1].y, 7.0f);
}

TEST_F(KedoSkinGeometryTest, TheReaderRejectsSkinsThatCannotBind) {
    using namespace mshtest;
    class SkinContext : public RecordingContext {
    public:
        // Skins are made as the real class so that the reader binds them through RemapEnvelops;
        // other types keep the recording context's handling.
        KedoGeometry* GetGeometry(const KedoGeometryData& data) const override {
            if (data.type == KEDO_MODEL_SKIN) return new (false) KedoSkinGeometry(data);
            return RecordingContext::GetGeometry(data);
        }
    } context;
    // Tree: root 0, body 1, hip 2, knee 3 (under hip), lamp 4 (not a bone).
    auto file = [](const std::vector<uint32_t>& envelopes) {
        // The envelope chunk holds the count first and then the node indices, each written by U32.
        std::string list = U32(uint32_t(envelopes.size()));
        for (uint32_t e : envelopes) list += U32(e);
        const std::string bone = Chunk("MTYP", U32(KEDO_MODEL_CONSTRAINT));
        return Mesh(Chunk("MODL", Chunk("MTYP", U32(KEDO_MODEL_SKIN)) + Name("body") +
                                      Geometry(Chunk("ENVL", list) + Segment(Triangle()))) +
                    Model("hip", "", bone) + Model("knee", "hip", bone) + Model("lamp", "", ""));
    };
    std::string messages;
    KedoObject* root = LoadBytes(file({2, 3}), &context, &messages);
    ASSERT_NE(root, nullptr) << messages;
    auto* skin = KedoCast<KedoSkinGeometry>(FindNamed(root, "body")->GetGeometry());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetEnvelope(0), FindNamed(root, "hip")->GetGeometry());
    EXPECT_EQ(skin->GetEnvelope(1), FindNamed(root, "knee")->GetGeometry());
    root->Release();

    // One list for each refusal: out of tree order, a node that is not a bone (the lamp, 4), and
    // an index past the five nodes. The reader turns a failed bind into a failed load, so no root
    // comes back to release.
    for (const std::vector<uint32_t>& envelopes : {std::vector<uint32_t>{3, 2}, {2, 4}, {2, 2048}}) {
        EXPECT_EQ(LoadBytes(file(envelopes), &context, &messages), nullptr);
        EXPECT_NE(messages.find("Mesh test.msh: model \"body\" cannot bind to the tree"), std::string::npos)
            << messages;
    }
}
