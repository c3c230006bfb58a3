#include "engine/render/gc/gcScrollingMaterials.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KedoTime.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcMaterialPicture_test.h"
#include "engine/render/gc/gcMaterialRecorder_test.h"
#include "engine/render/gc/gcSurface.h"

namespace gx = host::gx;

namespace {

// The scroll list and the second-layer list as their columns read: transform, coordinate, address U
// and V, colour arguments and operation, alpha arguments and operation, min, mag and mip filters.
const StateList kScroll = {{24, 2}, {11, 0}, {13, 1}, {14, 1}, {2, 2},  {3, 1}, {1, 4},
                           {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 2}};
const StateList kSecondLayer = {{24, 2}, {11, 0}, {13, 1}, {14, 1}, {2, 2},  {3, 1}, {1, 4},
                                {5, 1},  {6, 1},  {4, 2},  {17, 2}, {16, 2}, {18, 2}};
const StateList kAdditive = {{11, 2}, {17, 0}, {38, 0}, {7, 0}, {1, 1}, {18, 0}};
const StateList kTwoLayer = {{16, 1}, {10, 5}, {11, 6}, {1, 1}, {38, 0}, {18, 0}};

constexpr uint32_t kScrolling = 0xDF9E3D7C;
constexpr uint32_t kAdditiveScrolling = 0x0C968F25;
constexpr uint32_t kScrolling2V = 0xEB4FE4D2;
constexpr uint32_t kAdditiveScrolling2V = 0xDE6E797E;
constexpr uint32_t kRotating = 0x3DC8E6A7;
constexpr uint32_t kAdditiveRotating = 0xBC7623E8;

// Where a texture coordinate lands through a texture matrix (row-vector form, (u, v, 1, 1)).
void Apply(const KedoMatrix& m, float u, float v, float& s, float& t) {
    s = u * m(0, 0) + v * m(1, 0) + m(2, 0) + m(3, 0);
    t = u * m(0, 1) + v * m(1, 1) + m(2, 1) + m(3, 1);
}

// The distance of two coordinates on a wrapped texture.
float WrappedDistance(float a, float b) {
    const float d = std::fabs(a - b) - std::floor(std::fabs(a - b));
    return std::min(d, 1.0f - d);
}

} // namespace

TEST(gcScrollOffset, FollowsTheSquareOfTheSpeed) {
    struct Case {
        int p;
        float t;
        float offset;
    };
    const Case cases[] = {
        {0, 123.0f, 0.0f},     {1, 1.0f, 1.0f / 1024.0f},
        {1, 512.0f, 0.5f},     {1, 1024.0f, 0.0f},  // one texture width in 1024 s
        {1, 1536.0f, 0.5f},    {-1, 512.0f, -0.5f}, // the other way: offsets in (-1, 0]
        {-1, 1024.0f, -0.0f},  {32, 0.25f, 0.25f},  // one texture width a second
        {32, 1.75f, 0.75f},    {-32, 0.25f, -0.25f},
        {-32, 2.5f, -0.5f},    {127, 1.0f, 16129.0f / 1024.0f - 15.0f},
        {-128, 0.0625f, 0.0f}, // 16 widths a second
        {8, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(gcScrollOffset(c.p, c.t), c.offset) << "p " << c.p << " t " << c.t;
        EXPECT_LT(std::fabs(gcScrollOffset(c.p, c.t)), 1.0f);
    }
    // The product is formed in single precision: 1000.1 s is the float 1000.0999755859375.
    EXPECT_EQ(gcScrollOffset(32, 1000.1f), 0.0999755859375f);
}

TEST(gcRotationMatrix, TurnsAboutTheCentreOncePerPeriod) {
    // A = 0 is the identity itself.
    const KedoMatrix still = gcRotationMatrix(0, 3.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(still(r, c), identityMatrix(r, c)) << r << "," << c;

    struct Case {
        int a;
        float t;
    };
    const Case cases[] = {{4, 0.0f},  {4, 0.5f},  {4, 1.0f},     {4, 3.0f},    {4, 4.0f}, {-4, 0.5f},
                          {-4, 1.0f}, {1, 0.25f}, {-128, 32.0f}, {127, 10.0f}, {2, 1.0f}};
    for (const Case& c : cases) {
        const KedoMatrix m = gcRotationMatrix(c.a, c.t);
        const double angle = 2.0 * 3.14159265358979 * c.t / c.a;
        // The centre stays; a point right of it goes round.
        for (const auto& [u, v] : {std::pair{0.5f, 0.5f}, std::pair{1.0f, 0.5f}, std::pair{0.75f, 0.0f}}) {
            float s, t;
            Apply(m, u, v, s, t);
            const double du = u - 0.5, dv = v - 0.5;
            const float ws = float(0.5 + du * std::cos(angle) - dv * std::sin(angle));
            const float wt = float(0.5 + du * std::sin(angle) + dv * std::cos(angle));
            // The table sine is within about 0.0008.
            EXPECT_LT(WrappedDistance(s, ws), 0.002f) << "A " << c.a << " t " << c.t << " u " << u;
            EXPECT_LT(WrappedDistance(t, wt), 0.002f) << "A " << c.a << " t " << c.t << " v " << v;
        }
    }
    // A full turn every 4 s, backwards for -4: an eighth of a turn apart at 0.5 s.
    float s4, t4, sm4, tm4;
    Apply(gcRotationMatrix(4, 0.5f), 1.0f, 0.5f, s4, t4);
    Apply(gcRotationMatrix(-4, 0.5f), 1.0f, 0.5f, sm4, tm4);
    EXPECT_NEAR(s4 - std::floor(s4), 0.8536f, 0.002f);
    EXPECT_NEAR(t4 - std::floor(t4), 0.8536f, 0.002f);
    EXPECT_NEAR(sm4 - std::floor(sm4), 0.8536f, 0.002f);
    EXPECT_NEAR(tm4 - std::floor(tm4), 0.1464f, 0.002f);
}

class ScrollingMaterialTest : public MaterialStateTest {
protected:
    void SetUp() override {
        MaterialStateTest::SetUp();
        KedoTime::fTime = 0.0f;
    }
    void TearDown() override {
        KedoTime::fTime = 0.0f;
        MaterialStateTest::TearDown();
    }
    // Rows 0 and 1 of a hardware texture matrix slot (slot n is matrix 30 + 3n).
    static const float* HwRow(uint32_t matrix, int row) { return gx::GetState().posTexMtx[matrix + row]; }
};

TEST_F(ScrollingMaterialTest, TheFactoryMakesEachKindFromItsKey) {
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t id;
        uint32_t sort;
        bool transparentWithoutFlags;
        unsigned int rtti;
    };
    const Case cases[] = {
        {"Rotating", kRotating, 9, 10, true, gcRotatingMaterial::rtti},
        {"AdditiveRotating", kAdditiveRotating, 10, 12, true, gcAdditiveRotatingMaterial::rtti},
        {"Scrolling", kScrolling, 11, 10, true, gcScrollingMaterial::rtti},
        {"Scrolling2V", kScrolling2V, 12, 10, false, gcScrolling2VMaterial::rtti},
        {"AdditiveScrolling", kAdditiveScrolling, 13, 10, true, gcAdditiveScrollingMaterial::rtti},
        {"AdditiveScrolling2V", kAdditiveScrolling2V, 14, 10, true, gcAdditiveScrolling2VMaterial::rtti},
    };
    for (const Case& c : cases) {
        gcMaterial* m = Make(c.key, MaterialParams(-3, 7), 1);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->GetTypeID(), c.rtti) << c.name;
        EXPECT_EQ(m->GetMaterialID(), c.id) << c.name;
        EXPECT_EQ(m->GetSortId(), c.sort) << c.name;
        EXPECT_EQ(m->IsTransparent(), c.transparentWithoutFlags) << c.name;
        EXPECT_EQ(m->GetNameCRC(), c.key) << c.name;
        EXPECT_EQ(m->GetAttributes(), MaterialParams(-3, 7)) << c.name;
        EXPECT_EQ(m->ParamA(), -3);
        EXPECT_EQ(m->ParamB(), 7);
        m->Release();
        // The flags make the two-layer kind see-through too.
        gcMaterial* see = Make(c.key, kMaterialTransparent2Side, 1);
        EXPECT_TRUE(see->IsTransparent()) << c.name;
        see->Release();
    }
    // Other families are not made here.
    KedoMaterialDesc d = {0x3AFB379F, 0, 0, {}};
    EXPECT_EQ(gcMaterials::CreateScrollingMaterial(d, 7), nullptr);
    EXPECT_EQ(gcMaterials::CreateScrollingMaterial(d, 1), nullptr);
}

TEST_F(ScrollingMaterialTest, BeginAndSetupApplyTheirRenderStates) {
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t flags;
        StateList begin; // empty: nothing applied
        StateList setup; // the list SetupRenderState applies first; empty: none
    };
    const Case cases[] = {
        // Always see-through: the shared routine culls nothing and writes no depth, unless the
        // material is alpha-tested or one-sided.
        {"Scrolling", kScrolling, 0, kTwoSided, {}},
        {"Scrolling hard-edged", kScrolling, kMaterialHardEdged, kAlphaTest, {}},
        {"Scrolling one-sided", kScrolling, kMaterialTransparent, {}, {}},
        {"Rotating", kRotating, 0, kTwoSided, {}},
        {"Rotating hard-edged", kRotating, kMaterialHardEdged, kAlphaTest, {}},
        {"AdditiveScrolling", kAdditiveScrolling, 0, kAdditive, kTwoSided},
        {"AdditiveScrolling one-sided", kAdditiveScrolling, kMaterialTransparent, kAdditive, {}},
        {"AdditiveScrolling2V", kAdditiveScrolling2V, kMaterialHardEdged, kAdditive, kAlphaTest},
        {"AdditiveRotating", kAdditiveRotating, 0, kAdditive, {}},
        {"Scrolling2V", kScrolling2V, 0, kTwoLayer, {}},
        {"Scrolling2V hard-edged", kScrolling2V, kMaterialHardEdged, kTwoLayer, {}},
    };
    for (const Case& c : cases) {
        gcMaterial* m = Make(c.key, c.flags, 2);
        ExpectRenderStateLists(rec, m, c.begin, c.setup, c.name);
        m->Release();
    }
}

TEST_F(ScrollingMaterialTest, TextureStagesOfEachKind) {
    struct Case {
        const char* name;
        uint32_t key;
        int surfaces;
        std::vector<std::pair<KedoSurface*, const StateList*>> stages;
    };
    const std::vector<Case> cases = {
        {"Scrolling", kScrolling, 2, {{s0, &kScroll}}},
        {"AdditiveScrolling", kAdditiveScrolling, 1, {{s0, &kScroll}}},
        {"Rotating", kRotating, 2, {{s0, &kScroll}}},
        {"AdditiveRotating", kAdditiveRotating, 1, {{s0, &kScroll}}},
        {"Scrolling2V", kScrolling2V, 2, {{s0, &kScroll}, {s1, &kSecondLayer}}},
        // One surface drawn twice, the second layer taking the first's alpha.
        {"Scrolling2V one surface", kScrolling2V, 1, {{s0, &kScroll}, {s0, &kSecondLayer}}},
        {"AdditiveScrolling2V", kAdditiveScrolling2V, 2, {{s0, &kScroll}, {s1, &kSecondLayer}}},
        // The second stage multiplies by one when there is no second surface.
        {"AdditiveScrolling2V one surface",
         kAdditiveScrolling2V,
         1,
         {{s0, &kScroll}, {nullptr, &kSecondLayer}}},
    };
    for (const Case& c : cases) {
        gcMaterial* m = Make(c.key, MaterialParams(5, -5), c.surfaces);
        rec->Clear();
        m->SetupRenderState(rec);
        ASSERT_EQ(rec->stages.size(), c.stages.size()) << c.name;
        for (size_t i = 0; i < c.stages.size(); ++i) {
            EXPECT_EQ(rec->stages[i].stage, int(i)) << c.name;
            EXPECT_EQ(rec->stages[i].surface, c.stages[i].first) << c.name << " stage " << i;
            EXPECT_TRUE(rec->stages[i].hasList) << c.name;
            EXPECT_EQ(rec->stages[i].list, *c.stages[i].second) << c.name << " stage " << i;
        }
        // Each stage reads coordinate set 0 through a texture matrix of its own.
        const gx::State& st = gx::GetState();
        for (size_t i = 0; i < c.stages.size(); ++i) {
            EXPECT_EQ(st.texGens[i].source, gx::TG_TEX0) << c.name;
            EXPECT_EQ(st.texGens[i].mtx, 30u + 3u * uint32_t(i)) << c.name;
        }
        if (c.stages.size() == 2) {
            // The second layer's alpha is the first's.
            EXPECT_EQ(st.tevStages[1].alphaIn[3], gx::CA_APREV) << c.name;
            EXPECT_EQ(st.tevStages[1].alphaIn[1], gx::CA_ZERO) << c.name;
        }
        m->Release();
    }
}

TEST_F(ScrollingMaterialTest, ScrollMatricesFollowTheClock) {
    struct Case {
        uint32_t key;
        int a, b;
        float t;
    };
    const Case cases[] = {
        {kScrolling, 32, -32, 0.25f},         {kScrolling, 0, 0, 7.0f},      {kScrolling, 1, 8, 300.0f},
        {kAdditiveScrolling, -1, 16, 100.0f}, {kScrolling, -128, 127, 0.3f},
    };
    for (const Case& c : cases) {
        auto* m = static_cast<gcScrollingMaterial*>(Make(c.key, MaterialParams(c.a, c.b), 1));
        KedoTime::fTime = c.t;
        m->SetupRenderState(rec);
        const float u = gcScrollOffset(c.a, c.t), v = gcScrollOffset(c.b, c.t);
        EXPECT_EQ(m->mTexMatrix(2, 0), u);
        EXPECT_EQ(m->mTexMatrix(2, 1), v);
        // Loaded as the stage's texture matrix: (u, v, 1, 1) -> (u + offset(A), v + offset(B)).
        const float* row0 = HwRow(30, 0);
        const float* row1 = HwRow(30, 1);
        EXPECT_FLOAT_EQ(row0[0], 1.0f);
        EXPECT_FLOAT_EQ(row0[1], 0.0f);
        EXPECT_FLOAT_EQ(row0[2], u) << "A " << c.a << " t " << c.t;
        EXPECT_FLOAT_EQ(row1[0], 0.0f);
        EXPECT_FLOAT_EQ(row1[1], 1.0f);
        EXPECT_FLOAT_EQ(row1[2], v) << "B " << c.b << " t " << c.t;
        m->Release();
    }
}

TEST_F(ScrollingMaterialTest, TwoLayersMoveOnlyVertically) {
    for (uint32_t key : {kScrolling2V, kAdditiveScrolling2V}) {
        auto* m = static_cast<gcScrolling2VMaterial*>(Make(key, MaterialParams(32, -8), 2));
        // Whatever the horizontal entries hold stays.
        m->mTexMatrix1(2, 0) = 0.3f;
        m->mTexMatrix2(2, 0) = -0.6f;
        KedoTime::fTime = 1.25f;
        m->SetupRenderState(rec);
        EXPECT_EQ(m->mTexMatrix1(2, 0), 0.3f);
        EXPECT_EQ(m->mTexMatrix2(2, 0), -0.6f);
        EXPECT_FLOAT_EQ(m->mTexMatrix1(2, 1), 0.25f);                     // 1.25 widths a second
        EXPECT_FLOAT_EQ(m->mTexMatrix2(2, 1), gcScrollOffset(-8, 1.25f)); // -0.078125
        EXPECT_FLOAT_EQ(HwRow(30, 0)[2], 0.3f);
        EXPECT_FLOAT_EQ(HwRow(30, 1)[2], 0.25f);
        EXPECT_FLOAT_EQ(HwRow(33, 0)[2], -0.6f);
        EXPECT_FLOAT_EQ(HwRow(33, 1)[2], -0.078125f);
        m->Release();
    }
}

TEST_F(ScrollingMaterialTest, RotatingKindsLoadTheTurnOfTheClock) {
    for (uint32_t key : {kRotating, kAdditiveRotating}) {
        for (int a : {4, -4, 0}) {
            auto* m = static_cast<gcRotatingMaterial*>(Make(key, MaterialParams(a), 1));
            KedoTime::fTime = 1.5f;
            m->SetupRenderState(rec);
            const KedoMatrix want = gcRotationMatrix(a, 1.5f);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) EXPECT_EQ(m->mTexMatrix(r, c), want(r, c)) << "A " << a;
            // The hardware holds columns 0 and 1 as its two rows.
            for (int c = 0; c < 2; ++c)
                for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(HwRow(30, c)[r], want(r, c)) << "A " << a;
            m->Release();
        }
    }
}

TEST_F(ScrollingMaterialTest, ClonesStartFromTheIdentity) {
    for (uint32_t key : {kScrolling, kAdditiveScrolling, kRotating, kAdditiveRotating}) {
        auto* m = static_cast<gcMaterial*>(Make(key, MaterialParams(32, 1, kMaterialHardEdged), 2));
        KedoTime::fTime = 0.5f;
        m->SetupRenderState(rec);
        auto* clone = static_cast<gcMaterial*>(m->CreateClone(false));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetTypeID(), m->GetTypeID());
        EXPECT_EQ(clone->GetAttributes(), m->GetAttributes());
        EXPECT_EQ(clone->GetSurface(0), s0);
        EXPECT_EQ(clone->GetSurface(1), s1);
        const KedoMatrix& t = key == kScrolling || key == kAdditiveScrolling
                                  ? static_cast<gcScrollingMaterial*>(clone)->mTexMatrix
                                  : static_cast<gcRotatingMaterial*>(clone)->mTexMatrix;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(t(r, c), identityMatrix(r, c));
        clone->Release();
        m->Release();
    }
    for (uint32_t key : {kScrolling2V, kAdditiveScrolling2V}) {
        auto* m = static_cast<gcScrolling2VMaterial*>(Make(key, MaterialParams(32, 1), 2));
        m->mTexMatrix1(2, 0) = 0.5f;
        KedoTime::fTime = 0.5f;
        m->SetupRenderState(rec);
        auto* clone = static_cast<gcScrolling2VMaterial*>(m->CreateClone(true));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetTypeID(), m->GetTypeID());
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(clone->mTexMatrix1(r, c), identityMatrix(r, c));
                EXPECT_EQ(clone->mTexMatrix2(r, c), identityMatrix(r, c));
            }
        clone->Release();
        m->Release();
    }
}

// ---- Pictures -----------------------------------------------------------------------------------

class ScrollingPictureTest : public MaterialPictureTest {
protected:
    // A 4 x 4 checker of red and white.
    KedoSurface* RedChecker() { return Checker(KedoColor(220, 50, 40, 255), KedoColor(240, 240, 240, 255)); }
};

TEST_F(ScrollingPictureTest, ScrollingSlidesTheTextureWithTime) {
    KedoMaterial* m = MakeMaterial(kScrolling, Attributes(32, 0), {RedChecker()});
    ASSERT_NE(m, nullptr);
    SetTime(0.0f);
    ASSERT_TRUE(Draw(m));
    const std::vector<uint32_t> still = picture;
    // Half a texture width is two whole checker cells: the same picture.
    SetTime(0.5f);
    ASSERT_TRUE(Draw(m));
    EXPECT_LT(Difference(still, picture), 1.0);
    // An eighth is half a cell: the cells have moved.
    SetTime(0.125f);
    ASSERT_TRUE(Draw(m));
    EXPECT_GT(Difference(still, picture), 20.0);
    ExpectGolden("material_scrolling");
}

TEST_F(ScrollingPictureTest, AdditiveScrollingAddsToTheFrame) {
    // Black cells add nothing: the background shows through them. (One-sided: the shared render
    // states of a two-sided material would replace the additive ones.)
    KedoMaterial* m = MakeMaterial(kAdditiveScrolling, Attributes(0, 32, kMaterialTransparent),
                                   {Checker(KedoColor(170, 60, 20, 255), KedoColor(0, 0, 0, 255))});
    SetTime(0.125f);
    ASSERT_TRUE(Draw(m));
    ExpectGolden("material_additive_scrolling");
}

TEST_F(ScrollingPictureTest, TwoLayersScrollVertically) {
    // A green layer over a blue one whose alpha fades across.
    KedoSurface* first = Checker(KedoColor(40, 200, 60, 255), KedoColor(250, 250, 250, 120));
    KedoSurface* second = Gradient(KedoColor(40, 40, 40, 255), KedoColor(90, 160, 255, 255), true);
    KedoMaterial* two = MakeMaterial(kScrolling2V, Attributes(32, 16), {first, second});
    SetTime(0.125f);
    ASSERT_TRUE(Draw(two));
    ExpectGolden("material_scrolling2v");

    KedoMaterial* additive =
        MakeMaterial(kAdditiveScrolling2V, Attributes(-16, 32, kMaterialTransparent), {first, second});
    ASSERT_TRUE(Draw(additive));
    ExpectGolden("material_additive_scrolling2v");
}

TEST_F(ScrollingPictureTest, RotatingTurnsTheTextureAboutItsCentre) {
    // Dark on the left, light on the right: a quarter turn makes it dark at one end vertically.
    KedoSurface* ramp = Gradient(KedoColor(20, 20, 20, 255), KedoColor(250, 230, 120, 255));
    KedoMaterial* forward = MakeMaterial(kRotating, Attributes(4), {ramp});
    KedoMaterial* backward = MakeMaterial(kRotating, Attributes(-4), {ramp});
    KedoMaterial* still = MakeMaterial(kRotating, Attributes(0), {ramp});

    SetTime(0.0f);
    ASSERT_TRUE(Draw(still));
    const std::vector<uint32_t> unturned = picture;
    // A full turn every 4 s.
    SetTime(4.0f);
    ASSERT_TRUE(Draw(forward));
    EXPECT_LT(Difference(unturned, picture), 1.0);
    SetTime(1.0f);
    ASSERT_TRUE(Draw(still));
    EXPECT_LT(Difference(unturned, picture), 1.0) << "A = 0 never turns";
    ASSERT_TRUE(Draw(forward));
    const std::vector<uint32_t> quarter = picture;
    EXPECT_GT(Difference(unturned, quarter), 20.0);
    ASSERT_TRUE(Draw(backward));
    EXPECT_GT(Difference(quarter, picture), 20.0) << "A = -4 turns the other way";
    // An eighth of a turn: the ramp runs across the diagonal.
    SetTime(0.5f);
    ASSERT_TRUE(Draw(forward));
    ExpectGolden("material_rotating");
}

TEST_F(ScrollingPictureTest, AdditiveRotatingAddsToTheFrame) {
    KedoSurface* ramp = Gradient(KedoColor(0, 0, 0, 255), KedoColor(200, 120, 40, 255));
    KedoMaterial* m = MakeMaterial(kAdditiveRotating, Attributes(8), {ramp});
    SetTime(1.0f);
    ASSERT_TRUE(Draw(m));
    ExpectGolden("material_additive_rotating");
}
