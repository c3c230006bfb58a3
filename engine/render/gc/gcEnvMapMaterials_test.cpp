#include "engine/render/gc/gcEnvMapMaterials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcMaterialPicture_test.h"
#include "engine/render/gc/gcMaterialRecorder_test.h"
#include "engine/render/gc/gcSurface.h"
#include "host/gx/GXState.h"

namespace gx = host::gx;

namespace {

// Texture coordinates that texture matrix `id` (3 x 4) gives a normal n (sent with w = 1).
struct St {
    float s, t;
};
St Lookup(uint32_t id, const KedoVector3& n) {
    const auto& m = gx::GetState().posTexMtx;
    const auto row = [&](uint32_t r) { return m[r][0] * n.x + m[r][1] * n.y + m[r][2] * n.z + m[r][3]; };
    return St{row(id), row(id + 1)};
}

// Surfaces that have a separate alpha image in the test (all have a colour image).
KedoSurface* sWithAlpha = nullptr;
gx::TexObj sTexObj{};
gx::TexObj* TestTexObj(KedoSurface* s, bool alpha) {
    if (alpha) return s == sWithAlpha ? &sTexObj : nullptr;
    return &sTexObj;
}

} // namespace

class EnvMapMaterialTest : public MaterialStateTest {
protected:
    void SetUp() override {
        MaterialStateTest::SetUp();
        oldHook = gcSurfaceTexObj;
        gcSurfaceTexObj = TestTexObj;
        sWithAlpha = nullptr;
        gcCamera::CachedLocalToWorldMatrix = KedoMatrix();
    }
    void TearDown() override {
        gcSurfaceTexObj = oldHook;
        MaterialStateTest::TearDown();
    }

    gcSurfaceTexObjFn oldHook = nullptr;
};

TEST_F(EnvMapMaterialTest, FactoryMakesEachKindWithItsIdSortAndTransparency) {
    struct Case {
        uint32_t key;
        unsigned int id;
        unsigned int typeId;
    };
    const Case cases[] = {
        {0x87653926, 17, gcPlanarReflectiveMaterial::rtti},
        {0x555731BF, 18, gcCurvedReflectiveMaterial::rtti},
        {0xA02F8DFD, 19, gcNormalMapFadeMaterial::rtti},
        {0xE5D0907D, 20, gcNormalMapInvFadeMaterial::rtti},
    };
    for (const Case& c : cases) {
        for (uint32_t flags : {0u, kMaterialTransparent, kMaterialTransparent2Side}) {
            gcMaterial* m = Make(c.key, flags);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(m->IsTypeID(c.typeId)) << c.id;
            EXPECT_EQ(m->GetMaterialID(), c.id);
            EXPECT_EQ(m->GetSortId(), 20u);
            EXPECT_EQ(m->IsTransparent(), flags != 0) << c.id;
            auto* clone = static_cast<gcMaterial*>(m->CreateClone(false));
            EXPECT_TRUE(clone->IsTypeID(c.typeId));
            EXPECT_EQ(clone->GetSurface(1), s1);
            clone->Release();
            m->Release();
        }
    }
    // Other IDs are not this family's.
    KedoMaterialDesc d = {0, 0, 0, {}};
    EXPECT_EQ(gcMaterials::CreateEnvMapMaterial(d, 21), nullptr);
    EXPECT_EQ(gcMaterials::CreateEnvMapMaterial(d, 1), nullptr);
}

TEST_F(EnvMapMaterialTest, BeginAppliesTheSharedListAndNothingFollowsAnItem) {
    const StateList shared = {{16, 1}, {10, 5}, {11, 6}, {38, 1}};
    for (uint32_t key : {0x87653926u, 0x555731BFu, 0xA02F8DFDu, 0xE5D0907Du}) {
        gcMaterial* m = Make(key);
        rec->Clear();
        m->Begin(rec);
        ASSERT_EQ(rec->renderStates.size(), 1u);
        EXPECT_EQ(rec->renderStates[0], shared);
        EXPECT_EQ(GetRenderState(kRenderStateAlphaBlend), 1u);
        const uint64_t serial = gx::GetState().serial;
        m->CleanupRenderState(rec);
        m->End(rec);
        EXPECT_EQ(gx::GetState().serial, serial) << "no GX call after an item";
        m->Release();
    }
}

TEST_F(EnvMapMaterialTest, EachKindProgramsItsTwoStages) {
    struct Case {
        uint32_t key;
        gx::ChannelID channel0, channel1;
        gx::TevColorArg color0[4], color1[4];
        gx::TevAlphaArg alpha1[4];
        gx::TexGenType gen1Type;
        gx::TexGenSrc gen1Source;
        uint32_t gen1Matrix;
    };
    const Case cases[] = {
        // Reflection x (base decalled over the lit colour), second coordinate set.
        {0x87653926,
         gx::COLOR0A0,
         gx::COLOR0A0,
         {gx::CC_RASC, gx::CC_TEXC, gx::CC_TEXA, gx::CC_ZERO},
         {gx::CC_ZERO, gx::CC_TEXC, gx::CC_CPREV, gx::CC_ZERO},
         {gx::CA_ZERO, gx::CA_TEXA, gx::CA_APREV, gx::CA_ZERO},
         gx::TG_MTX2x4,
         gx::TG_TEX1,
         gx::IDENTITY},
        // Environment map x the base.
        {0x555731BF,
         gx::COLOR0A0,
         gx::COLOR_NULL,
         {gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC},
         {gx::CC_ZERO, gx::CC_TEXC, gx::CC_CPREV, gx::CC_ZERO},
         {gx::CA_ZERO, gx::CA_TEXA, gx::CA_APREV, gx::CA_ZERO},
         gx::TG_MTX3x4,
         gx::TG_NRM,
         gx::TEXMTX0},
        // Base unlit; its coverage is the lookup's alpha.
        {0xA02F8DFD,
         gx::COLOR_NULL,
         gx::COLOR_NULL,
         {gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC},
         {gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_CPREV},
         {gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA},
         gx::TG_MTX3x4,
         gx::TG_NRM,
         gx::TEXMTX0},
        // prev x (1 - tex alpha) + tex x tex alpha.
        {0xE5D0907D,
         gx::COLOR0A0,
         gx::COLOR0A0,
         {gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC},
         {gx::CC_CPREV, gx::CC_TEXC, gx::CC_TEXA, gx::CC_ZERO},
         {gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA},
         gx::TG_MTX3x4,
         gx::TG_NRM,
         gx::TEXMTX0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        s0->SetWrapMode(0, 0);
        s1->SetWrapMode(1, 1);
        gcMaterial* m = Make(c.key);
        StartItem(m);
        // The camera binds both surfaces without state.
        ASSERT_EQ(rec->stages.size(), 2u);
        EXPECT_EQ(rec->stages[0].surface, s0);
        EXPECT_EQ(rec->stages[1].surface, s1);
        EXPECT_FALSE(rec->stages[0].hasList || rec->stages[1].hasList);
        // Two TEV stages, coordinates and matrix slots in the stage manager.
        EXPECT_EQ(g_stageManager.hwStages, 2);
        EXPECT_EQ(g_stageManager.texGens, 2);
        EXPECT_EQ(g_stageManager.spare, 2);
        EXPECT_EQ(g_stageManager.coords[1].texMatrix, 1u);

        const gx::State& st = gx::GetState();
        const gx::TevStageSetting& t0 = st.tevStages[0];
        const gx::TevStageSetting& t1 = st.tevStages[1];
        EXPECT_EQ(t0.texCoord, gx::TEXCOORD0);
        EXPECT_EQ(t0.texMap, 0u);
        EXPECT_EQ(t0.channel, c.channel0);
        EXPECT_EQ(t1.texCoord, gx::TEXCOORD1);
        EXPECT_EQ(t1.texMap, 1u);
        EXPECT_EQ(t1.channel, c.channel1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t0.colorIn[i], c.color0[i]) << "stage 0 input " << i;
            EXPECT_EQ(t1.colorIn[i], c.color1[i]) << "stage 1 input " << i;
            EXPECT_EQ(t1.alphaIn[i], c.alpha1[i]) << "stage 1 alpha input " << i;
        }
        EXPECT_EQ(st.texGens[0].type, gx::TG_MTX2x4);
        EXPECT_EQ(st.texGens[0].source, gx::TG_TEX0);
        EXPECT_EQ(st.texGens[0].mtx, uint32_t(gx::IDENTITY));
        EXPECT_EQ(st.texGens[1].type, c.gen1Type);
        EXPECT_EQ(st.texGens[1].source, c.gen1Source);
        EXPECT_EQ(st.texGens[1].mtx, c.gen1Matrix);
        // The base repeats, the reflection is clamped.
        EXPECT_EQ(s0->GetWrapS(), 1u);
        EXPECT_EQ(s0->GetWrapT(), 1u);
        EXPECT_EQ(s1->GetWrapS(), 0u);
        EXPECT_EQ(s1->GetWrapT(), 0u);
        m->Release();
    }
}

TEST_F(EnvMapMaterialTest, LookupsGoToMatrix30AndLeaveTheSecondSlotAlone) {
    for (uint32_t key : {0x555731BFu, 0xA02F8DFDu, 0xE5D0907Du}) {
        SCOPED_TRACE(key);
        host::mtx::Mtx sentinel;
        host::mtx::Identity(sentinel);
        sentinel[0][3] = 7.0f;
        gx::LoadTexMtxImm(sentinel, gx::TEXMTX0, gx::MTX3x4);
        gx::LoadTexMtxImm(sentinel, gx::TEXMTX1, gx::MTX3x4);
        gcMaterial* m = Make(key);
        StartItem(m);
        const auto& rows = gx::GetState().posTexMtx;
        EXPECT_NE(rows[30][3], 7.0f) << "the lookup is in texture matrix 30";
        EXPECT_FLOAT_EQ(rows[32][3], 1.0f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(rows[33 + r][c], sentinel[r][c]) << r << "," << c;
        m->Release();
    }
}

TEST_F(EnvMapMaterialTest, CurvedLookupFollowsTheCameraAxes) {
    // A camera turned and lifted; the object at the origin.
    const KedoVector3 front = Normalize(KedoVector3(1.0f, -0.5f, 2.0f));
    const KedoMatrix w =
        DirectionMatrix(front, KedoVector3(0.0f, 1.0f, 0.0f), KedoVector3(3.0f, 4.0f, -5.0f));
    rec->SetObjectMatrix(w);
    for (uint32_t key : {0x555731BFu, 0xE5D0907Du}) {
        gcMaterial* m = Make(key);
        StartItem(m);
        struct Case {
            KedoVector3 normal;
            float s, t;
        };
        const Case cases[] = {
            {-front, 0.5f, 0.5f},                                       // facing the camera: the map's centre
            {KedoVector3(w.up.x, w.up.y, w.up.z), 0.5f, 0.0f},          // the camera's up: the top edge
            {KedoVector3(w.right.x, w.right.y, w.right.z), 1.0f, 0.5f}, // its right: the right edge
        };
        for (const Case& c : cases) {
            const St st = Lookup(gx::TEXMTX0, c.normal);
            EXPECT_NEAR(st.s, c.s, 1e-3f) << key;
            EXPECT_NEAR(st.t, c.t, 1e-3f) << key;
        }
        m->Release();
    }
}

TEST_F(EnvMapMaterialTest, FadeLookupAimsFromTheCameraAtTheObject) {
    rec->SetObjectMatrix(DirectionMatrix(KedoVector3(0.0f, 0.0f, 1.0f), KedoVector3(0.0f, 1.0f, 0.0f),
                                         KedoVector3(2.0f, 1.0f, 0.0f)));
    KedoMatrix object;
    object.position = KedoVector4(-6.0f, 1.0f, 8.0f, 1.0f);
    gcCamera::CachedLocalToWorldMatrix = object;
    gcMaterial* m = Make(0xA02F8DFD);
    StartItem(m);
    // The normal pointing from the object back at the camera is camera-space (0, 0, 1).
    const KedoVector3 toCamera = Normalize(KedoVector3(2.0f - -6.0f, 0.0f, 0.0f - 8.0f));
    const St centre = Lookup(gx::TEXMTX0, toCamera);
    EXPECT_NEAR(centre.s, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.t, 0.5f, 1e-4f);
    // Straight up stays up on the map.
    const St up = Lookup(gx::TEXMTX0, KedoVector3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(up.s, 0.5f, 1e-4f);
    EXPECT_NEAR(up.t, 0.0f, 1e-4f);
    m->Release();
}

TEST_F(EnvMapMaterialTest, FadeTakesItsAlphaFromTheSeparateAlphaImage) {
    sWithAlpha = s1;
    gcMaterial* m = Make(0xA02F8DFD);
    StartItem(m);
    // The camera took a third TEV stage and map for the alpha image.
    ASSERT_EQ(g_stageManager.hwStages, 3);
    const gx::State& st = gx::GetState();
    const gx::TevStageSetting& t1 = st.tevStages[1];
    const gx::TevStageSetting& t2 = st.tevStages[2];
    EXPECT_EQ(t1.alphaIn[3], gx::CA_APREV);
    EXPECT_EQ(t2.texCoord, gx::TEXCOORD1);
    EXPECT_EQ(t2.texMap, 2u);
    EXPECT_EQ(t2.channel, gx::COLOR_NULL);
    EXPECT_EQ(t2.colorIn[3], gx::CC_CPREV);
    EXPECT_EQ(t2.alphaIn[3], gx::CA_TEXA);
    m->Release();
}

// ---- Pictures -----------------------------------------------------------------------------------

class EnvMapPictureTest : public MaterialPictureTest {
protected:
    // A grey and white checker as the base.
    KedoSurface* Base() { return Checker(KedoColor(120, 120, 120, 255), KedoColor(235, 235, 235, 255)); }
    // A sphere-style environment: blue sky at the top, brown ground at the bottom, a warm sun spot
    // right of the centre; alpha 255 in the middle falling to 0 at the rim.
    KedoSurface* Environment() {
        return MakeTexture(64, 64, [](int x, int y) {
            const float u = (float(x) + 0.5f) / 64.0f - 0.5f, v = (float(y) + 0.5f) / 64.0f - 0.5f;
            const float r = std::sqrt(u * u + v * v) * 2.0f;
            const float sun = std::max(0.0f, 1.0f - 6.0f * std::hypot(u - 0.2f, v + 0.1f));
            const float sky = v < 0.0f ? 1.0f : 0.0f;
            const auto c = [](float f) { return uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f); };
            return KedoColor(c(0.35f + 0.2f * (1 - sky) + sun), c(0.45f + 0.2f * sky + 0.6f * sun),
                             c(0.25f + 0.7f * sky), c(1.0f - r));
        });
    }
    // Mean colour channel (0 red, 1 green, 2 blue) over a square about (x, y).
    double Channel(int x, int y, int c, int r = 3) const {
        double sum = 0;
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i, ++n) sum += double((Pixel(i, j) >> (8 * c)) & 0xFF);
        return sum / n;
    }
};

TEST_F(EnvMapPictureTest, PlanarReflectiveMultipliesTheSecondSetImage) {
    // The mirror image covers the quad once through coordinate set 1, red at u = 0 and blue at
    // u = 1: one side of the quad is red, the other blue, over the checker of the base.
    KedoSurface* mirror = Gradient(KedoColor(255, 60, 60, 255), KedoColor(60, 60, 255, 255));
    KedoMaterial* m = MakeMaterial(0x87653926, 0, {Base(), mirror});
    ASSERT_TRUE(Draw(m));
    const int y = height / 2;
    const double left = Channel(width / 4, y, 0) - Channel(width / 4, y, 2);
    const double right = Channel(3 * width / 4, y, 0) - Channel(3 * width / 4, y, 2);
    EXPECT_GT(std::abs(left - right), 100.0);
    EXPECT_LT(left * right, 0.0);
    ExpectGolden("material_planar_reflective");
}

TEST_F(EnvMapPictureTest, CurvedReflectiveMapsTheSkyOntoTheTopOfASphere) {
    KedoMaterial* m = MakeMaterial(0x555731BF, 0, {Base(), Environment()});
    ASSERT_TRUE(Draw(m, Shape::Sphere));
    // Normals facing up read the sky, facing down the ground.
    const int cx = width / 2;
    EXPECT_GT(Channel(cx, height / 2 - height / 6, 2), Channel(cx, height / 2 + height / 6, 2) + 40);
    ExpectGolden("material_curved_reflective");
}

TEST_F(EnvMapPictureTest, NormalMapFadeHidesTheRimOfASphere) {
    KedoMaterial* m = MakeMaterial(0xA02F8DFD, 0, {Base(), Environment()});
    ASSERT_TRUE(Draw(m, Shape::Sphere));
    // The middle faces the camera (alpha 255): the base; near the rim the clear colour shows.
    const double middle = Brightness(width / 2, height / 2);
    EXPECT_GT(middle, 110.0);
    ExpectGolden("material_normal_map_fade");
}

TEST_F(EnvMapPictureTest, NormalMapInvFadeBlendsTheEnvironmentOverTheBase) {
    KedoMaterial* m = MakeMaterial(0xE5D0907D, 0, {Base(), Environment()});
    ASSERT_TRUE(Draw(m, Shape::Sphere));
    ExpectGolden("material_normal_map_inv_fade");
}
