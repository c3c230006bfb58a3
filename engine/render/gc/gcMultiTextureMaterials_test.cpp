/*
 * Checks the four multi-texture material kinds twice over: by the state they leave behind and by
 * the pixels they draw. The state tests build a material from its key, run its setup against a
 * recording device, then compare the recorded stage calls with the emulated graphics state and the
 * stage manager's counts. The picture tests draw whole scenes and compare pixels with a plain
 * one-texture draw, with computed values or with stored golden pictures. The graphics state, the
 * stage manager, the cached world matrix and the grey ramp are shared between draws, so the
 * fixtures reset what they change and a test clears the recorder before it counts calls.
 */
#include "engine/render/gc/gcMultiTextureMaterials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcMaterialPicture_test.h"
#include "engine/render/gc/gcMaterialRecorder_test.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcSurface.h"

namespace gx = host::gx;

namespace {

// Texture-stage lists as their columns read: transform, coordinate, address U and V, colour
// arguments and operation, alpha arguments and operation, min, mag and mip filters.
const StateList kLightMap = {{24, 0}, {11, 1}, {13, 1}, {14, 1}, {2, 2},  {3, 1}, {1, 4},
                             {5, 1},  {6, 1},  {4, 2},  {17, 2}, {16, 2}, {18, 2}};
// Differs from the light map list in reading coordinate set 0 and in multiplying alpha as well as
// colour.
const StateList kSplatBase = {{24, 0}, {11, 0}, {13, 1}, {14, 1}, {2, 2},  {3, 0}, {1, 4},
                              {5, 2},  {6, 0},  {4, 4},  {17, 2}, {16, 2}, {18, 2}};
// Against the base list, the address modes change from 1 to 3 (the mask is clamped) and the colour
// operation from 4 to 2, which hands the previous colour on. The alpha operation stays 4, a
// product. The hardware inputs that result are checked at the end of LightmapAndSplatStages.
const StateList kSplatMask = {{24, 0}, {11, 1}, {13, 3}, {14, 3}, {2, 1},  {3, 1}, {1, 2},
                              {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 0}};
// What Lightmap sets when neither the hard-edged nor a transparency flag is given.
const StateList kOpaque = {{1, 3}, {16, 0}};

// Literal copies of the classes' kKey values, to be kept equal to them.
constexpr uint32_t kLightmap = 0x3AFB379F;
constexpr uint32_t kSplat = 0x1CC3D89E;
constexpr uint32_t kDetailed = 0xA83FA7A2;
constexpr uint32_t kGloss = 0xA98F8D29;
// The one-texture kind that the picture tests draw as their reference.
constexpr uint32_t kNormal = 0;

// A device whose surfaces are console surfaces, so that the grey ramp can be made.
class ConsoleSurfaceVideo : public NullVideo {
public:
    // The Detailed test checks the ramp against gcSurface::rtti and then casts it to gcSurface, so
    // the device has to hand out that type.
    KedoSurface* MakeSurface(int width, int height, const SURFACE_CONTEXT& context) override {
        return new (false) gcSurface(width, height, &context);
    }
};

} // namespace

// Adds to the state fixture a device that can make the ramp, a camera that can be placed, and a
// known world matrix. The Detailed kind needs all three, because its third texture coordinate
// comes from view depth.
class MultiTextureMaterialTest : public MaterialStateTest {
protected:
    // The base fixture is set up first. The world matrix is a static of gcCamera, so it is put to
    // identity here instead of being trusted to hold it from an earlier test.
    void SetUp() override {
        MaterialStateTest::SetUp();
        video = new (false) ConsoleSurfaceVideo();
        gcCamera::CachedLocalToWorldMatrix = identityMatrix;
    }
    // The shared ramp is released while the device still exists, and the device goes before the
    // base fixture is torn down. Resetting the static world matrix keeps a moved object from
    // leaking into later tests.
    void TearDown() override {
        rec->BeginScene();
        GrayRampSurface::Release();
        video->Release();
        gcCamera::CachedLocalToWorldMatrix = identityMatrix;
        MaterialStateTest::TearDown();
    }
    // The camera at `eye` looking along +z.
    void PlaceCamera(const KedoVector3& eye) {
        // With this orientation a world point's view depth is its z minus eye.z: a point at z = 40
        // seen from z = -40 lies at depth 80. Call this before SetupRenderState, which builds the
        // ramp matrix from the camera as it stands then.
        rec->SetObjectMatrix(DirectionMatrix(KedoVector3(0, 0, 1), KedoVector3(0, 1, 0), eye));
        rec->UpdatePosition(0.0f);
    }
    // s of a generated coordinate: row 0 of the 2 x 4 texture matrix at `matrix` applied to p.
    static float RowS(uint32_t matrix, const KedoVector3& p) {
        // posTexMtx is indexed by row, and a matrix is named by the index of its first row, so
        // matrix + 1 is its second row. The point counts as having w = 1, which is why r[3] is
        // added unscaled.
        const float* r = gx::GetState().posTexMtx[matrix];
        return r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3];
    }

    // Made in SetUp and released in TearDown.
    ConsoleSurfaceVideo* video = nullptr;
};

// Runs each key through the factory and checks the identity, the sort order and the answer to
// IsTransparent, once without and once with the transparency flag.
TEST_F(MultiTextureMaterialTest, TheFactoryMakesEachKindFromItsKey) {
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t id;
        uint32_t sort;
        // False for Splat and Detailed, which override IsTransparent to return false whatever the
        // flags say; Lightmap and Gloss keep the inherited answer.
        bool transparentWhenFlagged; // bit 2 set
        unsigned int rtti;
    };
    const Case cases[] = {
        {"Lightmap", kLightmap, 7, 18, true, gcLightmapMaterial::rtti},
        {"Splat", kSplat, 8, 50, false, gcSplatMaterial::rtti},
        {"Detailed", kDetailed, 16, 10, false, gcDetailedMaterial::rtti},
        {"Gloss", kGloss, 26, 20, true, gcGlossMaterial::rtti},
    };
    for (const Case& c : cases) {
        // Parameter A is set to 3 here, and a parameter value alone must not make a material
        // transparent.
        gcMaterial* m = Make(c.key, MaterialParams(3));
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->GetTypeID(), c.rtti) << c.name;
        EXPECT_EQ(m->GetMaterialID(), c.id) << c.name;
        EXPECT_EQ(m->GetSortId(), c.sort) << c.name;
        EXPECT_FALSE(m->IsTransparent()) << c.name;
        m->Release();
        gcMaterial* flagged = Make(c.key, kMaterialTransparent);
        EXPECT_EQ(flagged->IsTransparent(), c.transparentWhenFlagged) << c.name;
        flagged->Release();
    }
    KedoMaterialDesc d = {kLightmap, 0, 0, {}};
    // The ID argument decides, not the key in the descriptor: the key is Lightmap's, but 11 and 1
    // are not among the family's IDs 7, 8, 16 and 26.
    EXPECT_EQ(gcMaterials::CreateMultiTextureMaterial(d, 11), nullptr);
    EXPECT_EQ(gcMaterials::CreateMultiTextureMaterial(d, 1), nullptr);
}

TEST_F(MultiTextureMaterialTest, TheDetailMatrixScalesByParameterA) {
    // 127 and -128 are the ends of a signed byte, so sign and range must both survive unpacking. A
    // of -2 gives a diagonal of -2, and 0 gives an all-zero matrix. The second parameter, 5, must
    // not show up in the matrix.
    for (int a : {8, -2, 0, 127, -128}) {
        auto* m = static_cast<gcDetailedMaterial*>(Make(kDetailed, MaterialParams(a, 5)));
        const float s = float(a);
        const float want[3][4] = {{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(m->mDetailMatrix[r][c], want[r][c]) << "A " << a;
        // A clone computes it again from the attribute word, whatever the source holds.
        m->mDetailMatrix[0][0] = 99.0f;
        auto* clone = static_cast<gcDetailedMaterial*>(m->CreateClone(false));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetTypeID(), gcDetailedMaterial::rtti);
        // The clone refers to the same surface object, not to a copy of it.
        EXPECT_EQ(clone->GetSurface(1), s1);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(clone->mDetailMatrix[r][c], want[r][c]) << "A " << a;
        clone->Release();
        m->Release();
    }
    // The other kinds clone to their own kind.
    for (uint32_t key : {kLightmap, kSplat, kGloss}) {
        // Two parameters and a flag are set so that the comparison of attribute words below covers
        // more than a zero word.
        gcMaterial* m = Make(key, MaterialParams(1, 2, kMaterialHardEdged));
        auto* clone = static_cast<gcMaterial*>(m->CreateClone(true));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetTypeID(), m->GetTypeID());
        EXPECT_EQ(clone->GetAttributes(), m->GetAttributes());
        EXPECT_EQ(clone->GetSurface(0), s0);
        clone->Release();
        m->Release();
    }
}

// Separates the states applied by Begin from those applied by SetupRenderState. Lightmap does not
// override Begin, so its states appear in the setup list and vary with its flags; the other three
// set theirs in Begin and leave the setup list empty.
TEST_F(MultiTextureMaterialTest, RenderStatesOfEachKind) {
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t flags;
        StateList begin; // empty: nothing applied
        StateList setup; // empty: nothing applied
    };
    const Case cases[] = {
        {"Lightmap", kLightmap, 0, {}, kOpaque},
        {"Lightmap hard-edged", kLightmap, kMaterialHardEdged, {}, kAlphaTest},
        {"Lightmap two-sided", kLightmap, kMaterialTransparent2Side, {}, kTwoSided},
        {"Lightmap one-sided", kLightmap, kMaterialTransparent, {}, {}},
        {"Splat", kSplat, 0, {{1, 1}, {18, 0}, {7, 0}, {12, 4}}, {}},
        {"Detailed", kDetailed, 0, {{16, 1}, {10, 5}, {11, 6}, {38, 1}}, {}},
        {"Gloss", kGloss, 0, {{38, 1}, {7, 1}, {18, 1}}, {}},
    };
    for (const Case& c : cases) {
        gcMaterial* m = Make(c.key, c.flags);
        ExpectRenderStateLists(rec, m, c.begin, c.setup, c.name);
        m->Release();
    }
}

// Covers the two kinds that go through ordinary stage lists, with and without their second
// surface, first as recorded calls and then as the hardware state those calls produce.
TEST_F(MultiTextureMaterialTest, LightmapAndSplatStages) {
    struct Case {
        const char* name;
        uint32_t key;
        const StateList* first;
        const StateList* second;
    };
    const Case cases[] = {
        {"Lightmap", kLightmap, &kModulateWrap, &kLightMap},
        {"Splat", kSplat, &kSplatBase, &kSplatMask},
    };
    for (const Case& c : cases) {
        // Two surfaces: the second on coordinate set 1, then an empty stage.
        gcMaterial* two = Make(c.key, 0, 2);
        // Drops earlier calls, so that the stage count below belongs to this setup alone.
        rec->Clear();
        two->SetupRenderState(rec);
        ASSERT_EQ(rec->stages.size(), 3u) << c.name;
        EXPECT_EQ(rec->stages[0].surface, s0);
        EXPECT_EQ(rec->stages[0].list, *c.first) << c.name;
        EXPECT_EQ(rec->stages[1].surface, s1);
        EXPECT_EQ(rec->stages[1].list, *c.second) << c.name;
        // The call with neither surface nor list ends the chain after the two textured stages.
        EXPECT_EQ(rec->stages[2].stage, 2);
        EXPECT_EQ(rec->stages[2].surface, nullptr);
        EXPECT_FALSE(rec->stages[2].hasList);
        // The hardware coordinate generator must read the second coordinate set too; a right list
        // alone would not show that.
        EXPECT_EQ(gx::GetState().texGens[1].source, gx::TG_TEX1) << c.name;
        two->Release();

        // One surface: a single textured stage; the next one only passes its result on.
        gcMaterial* one = Make(c.key, 0, 1);
        rec->Clear();
        one->SetupRenderState(rec);
        ASSERT_EQ(rec->stages.size(), 2u) << c.name;
        EXPECT_EQ(rec->stages[0].list, *c.first) << c.name;
        EXPECT_EQ(rec->stages[1].stage, 1);
        EXPECT_EQ(rec->stages[1].surface, nullptr);
        EXPECT_FALSE(rec->stages[1].hasList);
        // A hardware stage computes d + (1 - c) * a + c * b, with the inputs stored in the order
        // a, b, c, d. The previous result in d and zero in b therefore pass the first stage
        // through unchanged, and the null map means that no texture is sampled.
        const gx::TevStageSetting& pass = gx::GetState().tevStages[1];
        EXPECT_EQ(pass.colorIn[3], gx::CC_CPREV) << c.name;
        EXPECT_EQ(pass.colorIn[1], gx::CC_ZERO) << c.name;
        EXPECT_EQ(pass.alphaIn[3], gx::CA_APREV) << c.name;
        EXPECT_EQ(pass.texMap, uint32_t(gx::TEXMAP_NULL)) << c.name;
        one->Release();
    }
    // The splat mask multiplies only the alpha; the colour passes.
    gcMaterial* splat = Make(kSplat, 0, 2);
    splat->SetupRenderState(rec);
    // In alpha, b is the mask and c the previous alpha, so their product comes out: a mask of 128
    // over an alpha of 255 leaves 128. In colour, the previous value sits in d and is passed on.
    const gx::TevStageSetting& mask = gx::GetState().tevStages[1];
    EXPECT_EQ(mask.colorIn[3], gx::CC_CPREV);
    EXPECT_EQ(mask.colorIn[1], gx::CC_ZERO);
    EXPECT_EQ(mask.alphaIn[1], gx::CA_TEXA);
    EXPECT_EQ(mask.alphaIn[2], gx::CA_APREV);
    splat->Release();
}

// Follows the three stages of the Detailed kind: the lit base, the detail doubled into a spare
// register, then a blend of the two by the ramp.
TEST_F(MultiTextureMaterialTest, DetailedProgramsTheDetailAndTheDistanceRamp) {
    PlaceCamera(KedoVector3(0, 0, 0));
    auto* m = static_cast<gcDetailedMaterial*>(Make(kDetailed, MaterialParams(8)));
    // Starts the detail surface in the other wrap mode, so that the value 1 expected below can
    // only come from the material's setup.
    s1->SetWrapMode(0, 0);
    rec->Clear();
    m->SetupRenderState(rec);
    ASSERT_EQ(rec->stages.size(), 3u);
    EXPECT_EQ(rec->stages[0].list, kModulateWrap);
    EXPECT_EQ(rec->stages[1].surface, s1);
    // The surface is bound without a list because the material programs this stage itself.
    EXPECT_FALSE(rec->stages[1].hasList);
    ASSERT_NE(rec->stages[2].surface, nullptr);
    EXPECT_TRUE(rec->stages[2].surface->IsTypeID(gcSurface::rtti));
    auto* ramp = static_cast<gcSurface*>(rec->stages[2].surface);
    EXPECT_EQ(ramp->GetWidth(), 256);
    // Clamping matters because the ramp coordinate leaves 0 to 1 outside depths 40 to 80. A
    // repeating ramp would bring the detail back beyond depth 80.
    EXPECT_EQ(ramp->GetWrapS(), 0u) << "the ramp is clamped";
    EXPECT_EQ(s1->GetWrapS(), 1u) << "the detail repeats";
    EXPECT_EQ(s1->GetWrapT(), 1u);

    const gx::State& st = gx::GetState();
    const gcStageManager& sm = g_stageManager;
    // The material programs hardware stages by hand, so it must also bring the manager's counts up
    // to three.
    EXPECT_EQ(sm.hwStages, 3);
    EXPECT_EQ(sm.texGens, 3);
    // Stage 1: detail x previous x 2 into register 0; the alpha passes.
    const gx::TevStageSetting& detail = st.tevStages[1];
    EXPECT_EQ(detail.texCoord, gx::TEXCOORD1);
    // The map is looked up through the manager, since the setup uses the map the manager assigned
    // to the stage.
    EXPECT_EQ(detail.texMap, uint32_t(sm.stageMap[1]));
    EXPECT_EQ(detail.channel, gx::COLOR0A0);
    // b * c with a and d zero is the detail times the previous colour, and the scale doubles it: a
    // detail of 190 gives 2 x 190/255, about 1.49 times the base. A mid-grey detail leaves the
    // base almost as it was.
    const gx::TevColorArg detailIn[4] = {gx::CC_ZERO, gx::CC_TEXC, gx::CC_CPREV, gx::CC_ZERO};
    EXPECT_TRUE(std::equal(detailIn, detailIn + 4, detail.colorIn));
    EXPECT_EQ(detail.colorScale, gx::CS_SCALE_2);
    // The product goes to register 0 and not over the previous colour, because the next stage
    // still needs the untouched base to fade towards.
    EXPECT_EQ(detail.colorOut, gx::TEVREG0);
    EXPECT_EQ(detail.alphaIn[3], gx::CA_APREV);
    // Its coordinates: set 0 through a matrix that repeats the detail 8 times.
    EXPECT_EQ(st.texGens[1].source, gx::TG_TEX0);
    const uint32_t x1 = st.texGens[1].mtx;
    // The identity would draw the detail once per repeat of the base. With A = 8 the matrix must
    // turn s into 8s and t into 8t.
    ASSERT_NE(x1, uint32_t(gx::IDENTITY));
    EXPECT_FLOAT_EQ(st.posTexMtx[x1][0], 8.0f);
    EXPECT_FLOAT_EQ(st.posTexMtx[x1][1], 0.0f);
    EXPECT_FLOAT_EQ(st.posTexMtx[x1 + 1][0], 0.0f);
    EXPECT_FLOAT_EQ(st.posTexMtx[x1 + 1][1], 8.0f);
    // Stage 2: previous x (1 - ramp) + register 0 x ramp.
    const gx::TevStageSetting& blend = st.tevStages[2];
    EXPECT_EQ(blend.texCoord, gx::TEXCOORD2);
    // The ramp texel is the blend factor c: 1 selects register 0 (detail in full), 0 selects the
    // plain base. At depth 60 the coordinate is 2 - 60/40 = 0.5, halfway along the ramp.
    const gx::TevColorArg blendIn[4] = {gx::CC_CPREV, gx::CC_C0, gx::CC_TEXC, gx::CC_ZERO};
    EXPECT_TRUE(std::equal(blendIn, blendIn + 4, blend.colorIn));
    EXPECT_EQ(blend.colorOut, gx::TEVPREV);
    EXPECT_EQ(blend.alphaIn[3], gx::CA_APREV);
    // The coordinate is made from the vertex position, which is local to the object, so the matrix
    // has to include both the world and the view transform.
    EXPECT_EQ(st.texGens[2].source, gx::TG_POS);
    m->Release();
}

// Applies the generated matrix to local points and expects 2 - depth / 40. With the object at z =
// 30, local z = 10 is depth 40 and gives 1; with the camera at z = -40, local z = 40 is depth 80
// and gives 0. Offsets in x and y change nothing, as depth is measured along the view axis and is
// not a distance. Depths 20 and 100 give 1.5 and -0.5: the matrix does not clamp, the ramp texture
// does.
TEST_F(MultiTextureMaterialTest, TheRampFollowsTheViewDepth) {
    struct Case {
        const char* name;
        KedoVector3 eye;
        KedoVector3 objectAt;
        KedoVector3 local;
        float ramp;
    };
    // 1 at view depth 40, 0 at 80: 2 - depth / 40.
    const Case cases[] = {
        {"depth 40", {0, 0, 0}, {0, 0, 0}, {0, 0, 40}, 1.0f},
        {"depth 80", {0, 0, 0}, {0, 0, 0}, {3, -2, 80}, 0.0f},
        {"depth 20", {0, 0, 0}, {0, 0, 0}, {0, 5, 20}, 1.5f},
        {"depth 100", {0, 0, 0}, {0, 0, 0}, {-7, 0, 100}, -0.5f},
        {"object moved", {0, 0, 0}, {0, 0, 30}, {0, 0, 10}, 1.0f},
        {"camera moved", {0, 0, -40}, {0, 0, 0}, {0, 0, 40}, 0.0f},
    };
    auto* m = static_cast<gcDetailedMaterial*>(Make(kDetailed, MaterialParams(8)));
    for (const Case& c : cases) {
        PlaceCamera(c.eye);
        KedoMatrix world = identityMatrix;
        world.position = KedoVector4(c.objectAt.x, c.objectAt.y, c.objectAt.z, 1.0f);
        // The setup takes the object's placement from this static matrix, so it must be in place
        // before the call.
        gcCamera::CachedLocalToWorldMatrix = world;
        m->SetupRenderState(rec);
        // Read again after each setup, so the test does not depend on which matrix slot the
        // manager hands out.
        const uint32_t x2 = gx::GetState().texGens[2].mtx;
        ASSERT_NE(x2, uint32_t(gx::IDENTITY));
        EXPECT_NEAR(RowS(x2, c.local), c.ramp, 1e-4f) << c.name;
        // Row 1 is empty: the ramp is read along its first row.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(gx::GetState().posTexMtx[x2 + 1][k], 0.0f) << c.name;
    }
    m->Release();
}

// With one surface the setup stops after the base, before any detail or ramp stage is recorded.
TEST_F(MultiTextureMaterialTest, DetailedWithoutADetailTextureDrawsItsBase) {
    gcMaterial* m = Make(kDetailed, MaterialParams(8), 1);
    rec->Clear();
    m->SetupRenderState(rec);
    ASSERT_EQ(rec->stages.size(), 1u);
    EXPECT_EQ(rec->stages[0].list, kModulateWrap);
    // The count matters as much as the calls: a higher one would let stages left from an earlier
    // draw run on.
    EXPECT_EQ(g_stageManager.hwStages, 1);
    m->Release();
}

// Gloss needs three hardware stages for two textures, because the specular product has to be
// formed apart from the diffuse one before the two are added.
TEST_F(MultiTextureMaterialTest, GlossAddsTheGlossMapUnderTheSpecularLight) {
    gcMaterial* m = Make(kGloss, 0);
    rec->Clear();
    m->SetupRenderState(rec);
    ASSERT_EQ(rec->stages.size(), 2u);
    EXPECT_EQ(rec->stages[0].surface, s0);
    EXPECT_EQ(rec->stages[1].surface, s1);
    EXPECT_FALSE(rec->stages[0].hasList || rec->stages[1].hasList);
    const gcStageManager& sm = g_stageManager;
    // The third stage binds no texture of its own, so the manager must count it although only two
    // stage calls were recorded.
    EXPECT_EQ(sm.engineStages, 3);
    EXPECT_EQ(sm.hwStages, 3);
    EXPECT_EQ(sm.texGens, 2);
    EXPECT_EQ(sm.coords[2].hwStage, 2u);

    const gx::State& st = gx::GetState();
    // Both textures use the first coordinate set unchanged; unlike Lightmap and Splat, this kind
    // needs no second set.
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(st.texGens[c].source, gx::TG_TEX0) << c;
        EXPECT_EQ(st.texGens[c].mtx, uint32_t(gx::IDENTITY)) << c;
    }
    struct Stage {
        gx::TexCoordID coord;
        uint32_t map;
        gx::ChannelID channel;
        gx::TevColorArg in[4];
        gx::TevRegID out;
        gx::TevAlphaArg alpha;
    };
    // With d + (1 - c) * a + c * b, stage 0 puts texture times the first light channel in the
    // previous register, and stage 1 puts gloss map times the second channel in register 0. Stage
    // 2 computes 1 * register 0 + previous, the sum. It names coordinate 1 and map 1 as well, but
    // its colour inputs read no texel. Alpha enters at stage 0 from the light and is passed along.
    const Stage want[3] = {
        {gx::TEXCOORD0,
         0,
         gx::COLOR0A0,
         {gx::CC_ZERO, gx::CC_TEXC, gx::CC_RASC, gx::CC_ZERO},
         gx::TEVPREV,
         gx::CA_RASA},
        {gx::TEXCOORD1,
         1,
         gx::COLOR1A1,
         {gx::CC_ZERO, gx::CC_TEXC, gx::CC_RASC, gx::CC_ZERO},
         gx::TEVREG0,
         gx::CA_APREV},
        {gx::TEXCOORD1,
         1,
         gx::COLOR_NULL,
         {gx::CC_ZERO, gx::CC_ONE, gx::CC_C0, gx::CC_CPREV},
         gx::TEVPREV,
         gx::CA_APREV},
    };
    for (int i = 0; i < 3; ++i) {
        const gx::TevStageSetting& s = st.tevStages[i];
        EXPECT_EQ(s.texCoord, want[i].coord) << i;
        EXPECT_EQ(s.texMap, want[i].map) << i;
        EXPECT_EQ(s.channel, want[i].channel) << i;
        EXPECT_TRUE(std::equal(want[i].in, want[i].in + 4, s.colorIn)) << i;
        EXPECT_EQ(s.colorOut, want[i].out) << i;
        EXPECT_EQ(s.alphaIn[3], want[i].alpha) << i;
        EXPECT_EQ(s.alphaIn[1], gx::CA_ZERO) << i;
    }
    m->Release();

    // Without a gloss map nothing is added (map 1 may hold an earlier draw's texture).
    gcMaterial* plain = Make(kGloss, 0, 1);
    // st refers to the live state, so the checks below see this second setup.
    plain->SetupRenderState(rec);
    // Four zero inputs put black in register 0, so the specular term is nothing whatever texture
    // map 1 holds.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(st.tevStages[1].colorIn[k], gx::CC_ZERO) << k;
    EXPECT_EQ(st.tevStages[1].colorOut, gx::TEVREG0);
    plain->Release();
}

// ---- Pictures -----------------------------------------------------------------------------------

class MultiTexturePictureTest : public MaterialPictureTest {
protected:
    KedoSurface* Base() { return Checker(KedoColor(60, 110, 220, 255), KedoColor(235, 235, 235, 255)); }
    // Largest minus smallest brightness along a row segment.
    double Spread(int y, int x0, int x1) const {
        // Both ends of the segment count. The starting values lie outside any brightness, so x0
        // must not exceed x1 or the result is meaningless.
        double lo = 1e9, hi = -1e9;
        for (int x = x0; x <= x1; ++x) {
            const double b = Brightness(x, y, 0);
            lo = std::min(lo, b);
            hi = std::max(hi, b);
        }
        return hi - lo;
    }
};

TEST_F(MultiTexturePictureTest, LightmapDarkensByItsMap) {
    KedoSurface* base = Base();
    ASSERT_TRUE(Draw(MakeMaterial(kNormal, 0, {base})));
    // A copy, because the next Draw replaces picture.
    const std::vector<uint32_t> plain = picture;
    // A half-grey map halves every pixel.
    ASSERT_TRUE(Draw(MakeMaterial(kLightmap, 0, {base, Solid(KedoColor(128, 128, 128, 255))})));
    for (const auto& [x, y] : {std::pair{200, 100}, std::pair{320, 224}, std::pair{450, 350}}) {
        // Pixels are stored row by row, so the index is y * width + x.
        const uint32_t p = plain[size_t(y) * size_t(width) + size_t(x)], q = Pixel(x, y);
        // A map value of 128 scales a channel by 128/255: 235 becomes 117. The tolerance leaves
        // room for rounding on the way.
        EXPECT_NEAR(Red(q), Red(p) * 128 / 255, 3) << x << "," << y;
        EXPECT_NEAR(Blue(q), Blue(p) * 128 / 255, 3) << x << "," << y;
    }
    // A map dark at the left, light at the right, on coordinate set 1 (once across the quad).
    ASSERT_TRUE(Draw(MakeMaterial(
        kLightmap, 0, {base, Gradient(KedoColor(30, 20, 10, 255), KedoColor(255, 255, 255, 255))})));
    EXPECT_LT(Brightness(140, 224, 6), Brightness(500, 224, 6) * 0.5);
    ExpectGolden("material_lightmap");
}

TEST_F(MultiTexturePictureTest, SplatMaskCutsTheAlpha) {
    KedoSurface* base = Base();
    ASSERT_TRUE(Draw(MakeMaterial(kNormal, 0, {base})));
    const std::vector<uint32_t> plain = picture;
    // The mask's colour is ignored: only its alpha, 0 at the left edge, 255 at the right.
    ASSERT_TRUE(Draw(MakeMaterial(kSplat, 0, {base, AlphaRamp(KedoColor(255, 0, 0, 255))})));
    const auto at = [&](const std::vector<uint32_t>& pic, int x, int y) {
        return pic[size_t(y) * size_t(width) + size_t(x)];
    };
    // Right edge: the base as it is (no red tint).
    for (int y : {60, 224, 380}) {
        // Where the mask's alpha is near 255 the base must show as in the plain picture. A mask
        // colour that got through would shift green and blue, since the mask is pure red.
        const uint32_t p = at(plain, 518, y), q = Pixel(518, y);
        EXPECT_NEAR(Red(q), Red(p), 8) << y;
        EXPECT_NEAR(Green(q), Green(p), 8) << y;
        EXPECT_NEAR(Blue(q), Blue(p), 8) << y;
    }
    // Left edge: the background.
    for (int y : {60, 224, 380}) {
        const uint32_t q = Pixel(116, y);
        // 48, 56, 72 is the background, which shows through where the mask takes the alpha to
        // almost nothing.
        EXPECT_NEAR(Red(q), 48, 8) << y;
        EXPECT_NEAR(Green(q), 56, 8) << y;
        EXPECT_NEAR(Blue(q), 72, 8) << y;
    }
    ExpectGolden("material_splat");
    // With one surface the base is drawn alone.
    ASSERT_TRUE(Draw(MakeMaterial(kSplat, 0, {base})));
    // Without a mask, stage 1 hands on the base's own alpha, so the result must match the plain
    // draw.
    EXPECT_LT(Difference(plain, picture), 1.0);
}

TEST_F(MultiTexturePictureTest, DetailShowsNearAndFadesFar) {
    // A plain base so that only the detail varies; the detail's cells double or darken it.
    KedoSurface* base = Solid(KedoColor(150, 140, 120, 255));
    KedoSurface* detail = Checker(KedoColor(70, 70, 70, 255), KedoColor(190, 190, 190, 255), 64, 2);
    ASSERT_TRUE(Draw(MakeMaterial(kDetailed, Attributes(8), {base, detail}), Shape::Slope));
    // The slope's top edge is at view depth 100, its bottom edge at 20.
    EXPECT_LT(Spread(12, 100, 540), 6.0) << "far: the base alone";
    // Depth 20 gives a ramp coordinate of 1.5, clamped to 1, so the detail is at full strength
    // here. At the far row the coordinate is near -0.5, clamped to 0.
    EXPECT_GT(Spread(440, 100, 540), 60.0) << "near: the detail in full";
    // Near, the detail's cells multiply the lit base by 2 x 190/255 and 2 x 70/255.
    double bright = 0, dark = 1e9;
    for (int x = 100; x <= 540; ++x) {
        bright = std::max(bright, Brightness(x, 440, 0));
        dark = std::min(dark, Brightness(x, 440, 0));
    }
    // The far row shows the lit base alone, so dividing by it cancels the light and leaves the
    // detail's own factor: about 1.49 for the bright cells and 0.55 for the dark ones. Even the
    // base's largest channel, 150, stays below 255 when multiplied by 1.49, so the bright cells do
    // not saturate.
    const double far = Brightness(320, 12, 2);
    EXPECT_NEAR(bright / far, 2.0 * 190 / 255, 0.06);
    EXPECT_NEAR(dark / far, 2.0 * 70 / 255, 0.04);
    ExpectGolden("material_detailed");
    // Without the ramp's fade the far part would show the detail too: A = 0 collapses the detail
    // to one texel, so nothing varies anywhere.
    ASSERT_TRUE(Draw(MakeMaterial(kDetailed, Attributes(0), {base, detail}), Shape::Slope));
    // Measured on the near row, where the detail counts in full: its one texel still scales the
    // brightness, but evenly along the row.
    EXPECT_LT(Spread(440, 100, 540), 6.0);
}

TEST_F(MultiTexturePictureTest, GlossAddsAHighlightAndABlackMapAddsNothing) {
    KedoSurface* base = Checker(KedoColor(40, 70, 150, 255), KedoColor(110, 100, 90, 255));
    KedoMaterial* normal = MakeMaterial(kNormal, 0, {base});
    ASSERT_TRUE(Draw(normal, Shape::Sphere));
    const std::vector<uint32_t> plain = picture;

    KedoMaterial* dull = MakeMaterial(kGloss, 0, {base, Solid(KedoColor(0, 0, 0, 255))});
    KedoMaterial* shiny = MakeMaterial(kGloss, 0, {base, Solid(KedoColor(255, 255, 255, 255))});
    // Gloss in alternate bands.
    KedoMaterial* banded = MakeMaterial(kGloss, 0, {base, MakeTexture(64, 64, [](int x, int) {
                                                        return (x / 8) % 2 ? KedoColor(255, 255, 255, 255)
                                                                           : KedoColor(0, 0, 0, 255);
                                                    })});
    // Gives the three the same second colour, so that their pictures differ by the gloss map
    // alone.
    for (KedoMaterial* m : {dull, shiny, banded})
        for (float& c : m->mSecondColor) c = 1.0f;
    ASSERT_TRUE(Draw(dull, Shape::Sphere));
    EXPECT_LT(Difference(plain, picture), 1.0) << "a black gloss map draws as Normal";
    ASSERT_TRUE(Draw(shiny, Shape::Sphere));
    // The highlight: the largest gain over the plain picture.
    int gain = 0;
    // Sums the gain over the three channels and keeps the largest, since the highlight covers a
    // small part of the sphere and an average would hide it. Starting from 0 ignores pixels that
    // got darker.
    for (size_t i = 0; i < picture.size(); ++i)
        gain = std::max(gain, Red(picture[i]) + Green(picture[i]) + Blue(picture[i]) - Red(plain[i]) -
                                  Green(plain[i]) - Blue(plain[i]));
    EXPECT_GT(gain, 150) << "a white gloss map adds the specular light";
    ASSERT_TRUE(Draw(banded, Shape::Sphere));
    ExpectGolden("material_gloss");
    // Without a gloss map, after a draw that left a white map loaded: no highlight.
    KedoMaterial* bare = MakeMaterial(kGloss, 0, {base});
    // The second colour is set here too; otherwise a missing highlight would not prove that the
    // stale map is ignored.
    for (float& c : bare->mSecondColor) c = 1.0f;
    ASSERT_TRUE(Draw(bare, Shape::Sphere));
    EXPECT_LT(Difference(plain, picture), 1.0);
}
