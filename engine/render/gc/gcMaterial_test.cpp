/*
 * Checks how a material key becomes a kind, an object, a sort key and a sequence of render-state
 * lists. The table tests look kinds up directly, while the others build a descriptor, create a
 * material from it, query it or hand it to a camera, and release it. Sort-key tests compare whole
 * 32-bit keys, so a field that spills into its neighbour shows up. Protocol tests read what a
 * recording camera was given, in call order. Several results depend on static state (the render
 * colour, the colour multiplier, the surface sort counter and the last material set), so the tests
 * set it before use.
 */
#include "engine/render/gc/gcMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/KedoCRC.h"
#include "engine/render/gc/gcAnimatedMaterial.h"
#include "engine/render/gc/gcBasicMaterials.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcMaterialRecorder_test.h"
#include "engine/render/gc/gcSurface.h"

namespace {

// The surface count follows from the pointer: null gives a count of 0 with slot 0 left null, and a
// surface gives a count of 1.
KedoMaterialDesc Desc(uint32_t key, uint32_t attributes = 0, KedoSurface* s0 = nullptr) {
    KedoMaterialDesc d = {key, attributes, s0 ? 1 : 0, {}};
    d.surfaces[0] = s0;
    return d;
}

// The caller owns the one reference of the new material and must release it. The type check comes
// before the static_cast, which would not notice a wrong type itself.
gcMaterial* Make(uint32_t key, uint32_t attributes = 0, KedoSurface* s0 = nullptr) {
    KedoMaterial* m = gcMaterials::CreateMaterial(Desc(key, attributes, s0));
    EXPECT_NE(m, nullptr);
    EXPECT_TRUE(m->IsTypeID(gcMaterial::rtti));
    return static_cast<gcMaterial*>(m);
}

} // namespace

// ---- Kind table ---------------------------------------------------------------------------------

// The kind table as the material descriptor defines it: each key (the name id of the kind's name,
// Interface's chosen on its own) selects the kind with its material id and sort id.
TEST(MaterialKinds, EveryKeyOfTheTableSelectsItsKind) {
    struct Row {
        const char* name;
        uint32_t key, id, sort;
    };
    const Row rows[] = {
        {"InterfaceMaterial", 0xA9AAAE1E, 2, 8},
        {"AdditiveMaterial", 0xC19F3A92, 3, 12},
        {"HardEdgedMaterial", 0x42C60DC5, 4, 2},
        {"ParticleMaterial", 0xABDFDF42, 5, 15},
        {"TransparentMaterial", 0xD665CA09, 6, 17},
        {"LightmapMaterial", 0x3AFB379F, 7, 18},
        {"SplatMaterial", 0x1CC3D89E, 8, 50},
        {"RotatingMaterial", 0x3DC8E6A7, 9, 10},
        {"AdditiveRotatingMaterial", 0xBC7623E8, 10, 12},
        {"ScrollingMaterial", 0xDF9E3D7C, 11, 10},
        {"Scrolling2VMaterial", 0xEB4FE4D2, 12, 10},
        {"AdditiveScrollingMaterial", 0x0C968F25, 13, 10},
        {"AdditiveScrolling2VMaterial", 0xDE6E797E, 14, 10},
        {"AnimatedMaterial", 0x14778953, 15, 10},
        {"DetailedMaterial", 0xA83FA7A2, 16, 10},
        {"PlanarReflectiveMaterial", 0x87653926, 17, 20},
        {"CurvedReflectiveMaterial", 0x555731BF, 18, 20},
        {"NormalMapFadeMaterial", 0xA02F8DFD, 19, 20},
        {"NormalMapInvFadeMaterial", 0xE5D0907D, 20, 20},
        {"IceReflectionMaterial", 0x28E5B0B6, 21, 20},
        {"IceRefractionMaterial", 0xE7933D96, 22, 200},
        {"EmbossMaterial", 0x9B25D68B, 23, 20},
        {"HeatMaterial", 0xF1891D9C, 24, 20},
        {"WaterMaterial", 0x946CA5D5, 25, 20},
        {"GlossMaterial", 0xA98F8D29, 26, 20},
        {"WireframeMaterial", 0x77825A3B, 27, 20},
        {"EnergyMaterial", 0x987191F2, 28, 200},
        {"FlexibleMaterial", 0x5C786763, 0, 20},
    };
    for (const Row& row : rows) {
        const gcMaterialKind& kind = gcMaterials::FindKind(row.key);
        EXPECT_STREQ(kind.name, row.name) << std::hex << row.key;
        EXPECT_EQ(kind.key, row.key) << row.name;
        EXPECT_EQ(kind.materialID, row.id) << row.name;
        EXPECT_EQ(kind.sortId, row.sort) << row.name;
        if (std::string(row.name) != "InterfaceMaterial") {
            EXPECT_EQ(CalcLowerCRC(row.name, 0), row.key) << row.name;
        }
    }
    // With Normal, the default, the table has every kind once.
    EXPECT_EQ(int(sizeof rows / sizeof rows[0]) + 1, gcMaterials::kKindCount);
    EXPECT_STREQ(gcMaterials::GetKinds()[0].name, "NormalMaterial");
}

TEST(MaterialKinds, EveryKeySelectsItsRowAndUnknownKeysSelectNormal) {
    const gcMaterialKind* kinds = gcMaterials::GetKinds();
    // Starts at 1 because row 0 is Normal, the fallback. Comparing addresses rather than fields
    // shows that FindKind returns the table's own row, and two rows with one key would fail here.
    for (int i = 1; i < gcMaterials::kKindCount; ++i)
        EXPECT_EQ(&gcMaterials::FindKind(kinds[i].key), &kinds[i]) << kinds[i].name;
    // The CRC of Normal's own name is handled like an unknown key and still ends at Normal. The
    // last key is one below HardEdged's 0x42C60DC5, so a search that settled for the nearest key
    // would be caught.
    for (uint32_t key : {0u, 1u, 0xFFFFFFFFu, CalcLowerCRC("NormalMaterial", 0), 0x42C60DC4u}) {
        const gcMaterialKind& k = gcMaterials::FindKind(key);
        EXPECT_EQ(k.materialID, 1u) << std::hex << key;
        EXPECT_EQ(k.sortId, 4u);
    }
    // IDs 0 to 28 each appear once.
    uint32_t seen = 0;
    // With 29 kinds and 29 bits to fill, a repeated id would leave another bit clear. Ids 0 to 28
    // give the mask 0x1FFFFFFF.
    for (int i = 0; i < gcMaterials::kKindCount; ++i) seen |= 1u << kinds[i].materialID;
    EXPECT_EQ(seen, (1u << 29) - 1);
}

TEST(MaterialKinds, CreateMaterialMakesTheBasicKinds) {
    KedoStartup::InitEngine();
    struct Case {
        uint32_t key;
        unsigned int rtti;
        uint32_t id;
        uint32_t sort;
        // What IsTransparent answers when the see-through attribute bits 2 and 3 are clear, that
        // is, the kind's own contribution.
        bool transparentWithoutFlags;
    };
    const Case cases[] = {
        {0, gcNormalMaterial::rtti, 1, 4, false},
        {0x12345678, gcNormalMaterial::rtti, 1, 4, false},
        {0xA9AAAE1E, gcInterfaceMaterial::rtti, 2, 8, true},
        {0xC19F3A92, gcAdditiveMaterial::rtti, 3, 12, true},
        {0x42C60DC5, gcHardEdgedMaterial::rtti, 4, 2, true},
        {0xABDFDF42, gcParticleMaterial::rtti, 5, 15, true},
        {0xD665CA09, gcTransparentMaterial::rtti, 6, 17, true},
        {0x14778953, gcAnimatedMaterial::rtti, 15, 10, false},
        {0x77825A3B, gcWireframeMaterial::rtti, 27, 20, false},
        {0x5C786763, gcFlexibleMaterial::rtti, 0, 20, true},
    };
    for (const Case& c : cases) {
        // 0x00050000 puts 5 in parameter A and leaves the low flags clear, so the transparency
        // checked below comes from the kind alone.
        gcMaterial* m = Make(c.key, 0x00050000);
        EXPECT_TRUE(m->IsTypeID(c.rtti)) << std::hex << c.key;
        EXPECT_EQ(m->GetMaterialID(), c.id) << std::hex << c.key;
        EXPECT_EQ(m->GetSortId(), c.sort) << std::hex << c.key;
        EXPECT_EQ(m->IsTransparent(), c.transparentWithoutFlags) << std::hex << c.key;
        // The material keeps the key it was asked for, even when the lookup fell back: 0x12345678
        // makes a Normal material whose name CRC is still 0x12345678.
        EXPECT_EQ(m->GetNameCRC(), c.key);
        EXPECT_EQ(m->GetAttributes(), 0x00050000u);
        EXPECT_EQ(m->mFlags, 0x00050000u);
        EXPECT_EQ(m->GetRefCount(), 1);

        // A clone is the same kind with the same key and attributes.
        auto* clone = static_cast<gcMaterial*>(m->CreateClone(false));
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(clone->IsTypeID(c.rtti));
        EXPECT_EQ(clone->GetNameCRC(), c.key);
        EXPECT_EQ(clone->GetAttributes(), 0x00050000u);
        clone->Release();
        m->Release();
    }
}

TEST(MaterialKinds, BaseTransparencyFollowsAttributeBitsTwoAndThree) {
    KedoStartup::InitEngine();
    for (uint32_t attributes : {0x0u, 0x1u, 0x4u, 0x8u, 0xCu, 0x10u, 0x14u}) {
        gcMaterial* normal = Make(0, attributes);
        gcMaterial* wire = Make(0x77825A3B, attributes);
        // Either bit is enough. 0x10 alone stays solid, while 0x14 is see-through because of its
        // bit 2.
        const bool expected = (attributes & 0xC) != 0;
        EXPECT_EQ(normal->IsTransparent(), expected) << attributes;
        EXPECT_EQ(wire->IsTransparent(), expected) << attributes;
        normal->Release();
        wire->Release();
    }
}

TEST(MaterialKinds, ParametersAreSignedBytes) {
    KedoStartup::InitEngine();
    // Byte 0x7F reads as 127 and byte 0xFE as -2; an unsigned read would give 254 for B.
    gcMaterial* m = Make(0, 0xFE7F0000);
    EXPECT_EQ(m->ParamA(), 127);
    EXPECT_EQ(m->ParamB(), -2);
    m->Release();
}

// ---- Sort keys ----------------------------------------------------------------------------------

class MaterialPrioTest : public ConsoleTest {
protected:
    // The render colour is static and outlives a test, so it goes back to opaque white; a leftover
    // alpha below 1 would turn solid sort keys into depth keys.
    void TearDown() override {
        KedoCamera::mRenderColor = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
        ConsoleTest::TearDown();
    }
};

TEST_F(MaterialPrioTest, SolidItemsSortBySortIdThenTexture) {
    auto* surface = new (false) gcSurface(4, 4, nullptr);
    // The texture field of a solid key is 16 bits wide, so only the low half of the surface's sort
    // number counts.
    const uint32_t t = surface->GetSortId() & 0xFFFF;
    gcMaterial* hard = Make(0, 0, surface); // Normal, solid
    gcMaterial* bare = Make(0);
    // A solid key is bit 31, the sort id from bit 16 and the texture number below it, with no
    // depth. Normal's sort id 4 without a texture gives 0x80040000.
    EXPECT_EQ(hard->GetPrio(camera, KedoVector3(0, 0, 10)), 0x80000000u | (4u << 16) | t);
    EXPECT_EQ(bare->GetPrio(camera, KedoVector3(0, 0, 10)), 0x80000000u | (4u << 16));
    // A surface that is not a console surface has no sort number.
    hard->Release();
    bare->Release();
    surface->Release();
}

TEST_F(MaterialPrioTest, SeeThroughItemsSortByDepth) {
    // The camera sits at the origin looking along +z, far plane 1000.
    struct Case {
        uint32_t key;
        uint32_t attributes;
        float alpha;
        float z;
        uint32_t expected;
    };
    // Depth as a fraction of the far plane, scaled to 16 bits and cut to an integer: 500 of 1000
    // gives 32767, which shifted by 6 is 0x1FFFC0. The low six bits are left for the texture
    // number.
    const uint32_t mid = uint32_t(65535.0f * 0.5f) << 6;
    // Bit 30 comes from attribute bit 4 together with see-through, not from the kind: the
    // HardEdged row without that bit lacks it. Depth is held off both ends, so z 0 and -50 both
    // give 6, and z 1000 and 5000 both give 65528.
    const Case cases[] = {
        {0, 0, 0.5f, 500.0f, mid},                  // solid Normal under a fading colour
        {0, 0x4, 1.0f, 500.0f, mid},                // one-sided see-through
        {0, 0x14, 1.0f, 500.0f, mid | 0x40000000u}, // hard-edged see-through
        {0x42C60DC5, 0, 1.0f, 500.0f, mid},         // HardEdged kind without bit 4
        {0, 0x8, 1.0f, 0.0f, 6u << 6},              // at the eye
        {0, 0x8, 1.0f, -50.0f, 6u << 6},            // behind the camera
        {0, 0x8, 1.0f, 1000.0f, 65528u << 6},       // at the far plane
        {0, 0x8, 1.0f, 5000.0f, 65528u << 6},       // beyond it
    };
    for (const Case& c : cases) {
        // Set for each case, because an alpha below 1 makes even a material without flags sort by
        // depth.
        KedoCamera::mRenderColor = KedoColorValue{1.0f, 1.0f, 1.0f, c.alpha};
        gcMaterial* m = Make(c.key, c.attributes);
        EXPECT_EQ(m->GetPrio(camera, KedoVector3(0, 0, c.z)), c.expected)
            << std::hex << c.key << " " << c.attributes << " z " << c.z;
        m->Release();
    }
}

TEST_F(MaterialPrioTest, LargeTextureNumbersStayOutOfTheDepth) {
    // Set before the surface is made, so that the surface takes this number. It needs 17 bits,
    // more than either texture field holds.
    gcSurface::gSortId = 0x12345;
    auto* surface = new (false) gcSurface(4, 4, nullptr);
    gcMaterial* m = Make(0, 0x4, surface);
    const uint32_t q = uint32_t(65535.0f * 0.25f);
    // A quarter of the range is 16383, or 0xFFFC0 once shifted; the texture adds 0x12345 & 0x3F =
    // 5, giving 0xFFFC5. Unmasked, the number would change the depth bits.
    EXPECT_EQ(m->GetPrio(camera, KedoVector3(0, 0, 250)), (q << 6) | (0x12345u & 0x3F));
    KedoCamera::mRenderColor = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
    gcMaterial* solid = Make(0, 0, surface);
    // Only 0x2345 remains of the number, giving 0x80042345. Its bit 16 would otherwise turn sort
    // id 4 into 5.
    EXPECT_EQ(solid->GetPrio(camera, KedoVector3(0, 0, 250)), 0x80000000u | (4u << 16) | 0x2345u);
    m->Release();
    solid->Release();
    surface->Release();
}

// ---- Protocol and shared states -----------------------------------------------------------------

class MaterialProtocolTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        rec = new (false) RecordingCamera();
    }
    void TearDown() override {
        // BeginScene clears gOldMaterial, so the last material set is not carried over into the
        // next test.
        rec->BeginScene();
        rec->Release();
        ConsoleTest::TearDown();
    }
    RecordingCamera* rec = nullptr;
};

// Counts Begin through the Normal kind's flag: Begin resets it to -1.
TEST_F(MaterialProtocolTest, BeginRunsOncePerRunOfOneKind) {
    gcMaterial* a = Make(0);
    gcMaterial* b = Make(0);
    gcMaterial* add = Make(0xC19F3A92);
    rec->SetKedoMaterial(a, 0);
    ASSERT_EQ(rec->renderStates.size(), 1u); // opaque list
    rec->Clear();
    rec->SetKedoMaterial(b, 0); // same kind: no Begin, and the opaque list is already applied
    EXPECT_TRUE(rec->renderStates.empty());
    EXPECT_EQ(rec->stages.size(), 2u); // but its stages are set
    rec->Clear();
    rec->SetKedoMaterial(add, 0); // another kind: End on Normal, Begin on Additive
    // The list begins with state 11, which the opaque list lacks, so it is Additive's. The size is
    // asserted first because front() on a missing entry would be undefined.
    ASSERT_EQ(rec->renderStates.size(), 1u);
    EXPECT_EQ(rec->renderStates[0].front().first, 11u);
    EXPECT_EQ(gcCamera::gOldMaterial, add);
    rec->Clear();
    rec->SetKedoMaterial(a, 0); // Normal again: its Begin resets the flag, so a list is applied
    EXPECT_EQ(rec->renderStates.size(), 1u);
    // Comes before the releases, while gOldMaterial still points at a material that is alive.
    rec->BeginScene();
    EXPECT_EQ(gcCamera::gOldMaterial, nullptr);
    a->Release();
    b->Release();
    add->Release();
}

TEST_F(MaterialProtocolTest, FlexibleAfterFlexibleAppliesItsOwnLists) {
    // An entry of kind 0 ends each list; the recorder stops there and leaves it out of what is
    // compared.
    KedoRenderState states1[] = {{7, 0}, {}};
    KedoRenderState states2[] = {{1, 3}, {}};
    KedoSurfaceStage stage[] = {{1, 3}, {}};
    gcMaterial* f1 = Make(0x5C786763);
    gcMaterial* f2 = Make(0x5C786763);
    f1->AttachRenderStates(states1);
    f2->AttachRenderStates(states2);
    f2->AttachSurfaceStages(stage, 0);
    // The recorder is not cleared between the two calls, so entry 0 belongs to f1 and entry 1 to
    // f2. Both are the same kind, yet the second list must still be applied, since each material
    // carries its own.
    rec->SetKedoMaterial(f1, 0);
    rec->SetKedoMaterial(f2, 0);
    ASSERT_EQ(rec->renderStates.size(), 2u);
    EXPECT_EQ(rec->renderStates[0], (StateList{{7, 0}}));
    EXPECT_EQ(rec->renderStates[1], (StateList{{1, 3}}));
    // f1: one empty stage; f2: its list on stage 0, then an empty stage 1.
    ASSERT_EQ(rec->stages.size(), 3u);
    EXPECT_EQ(rec->stages[0].stage, 0);
    EXPECT_FALSE(rec->stages[0].hasList);
    EXPECT_EQ(rec->stages[1].list, (StateList{{1, 3}}));
    EXPECT_EQ(rec->stages[2].stage, 1);
    EXPECT_FALSE(rec->stages[2].hasList);
    rec->BeginScene();
    f1->Release();
    f2->Release();
}

TEST_F(MaterialProtocolTest, DefaultRenderStateSetupChoosesTheSharedList) {
    const StateList opaque = {{1, 3}, {16, 0}};
    const StateList twoSided = {{1, 1}, {7, 0}};
    const StateList alphaTest = {{8, 1}, {13, 96}, {14, 5}};
    struct Case {
        uint32_t attributes;
        float alpha;
        bool applied;
        StateList expected;
    };
    // Bit 4 is decided first and gives the alpha test whether or not the item is see-through.
    // Next, bit 2 leaves the states alone, even with bit 3 set (0xC). Bit 3 alone, or a fading
    // solid, takes the two-sided list, and an unfaded solid the opaque one.
    const Case cases[] = {
        {0x10, 1.0f, true, alphaTest}, // hard-edged yet not see-through
        {0x14, 0.5f, true, alphaTest}, {0x0, 1.0f, true, opaque}, {0x0, 0.5f, true, twoSided}, // fading solid
        {0x8, 1.0f, true, twoSided},   {0x4, 1.0f, false, {}}, // one-sided see-through: states stay
        {0xC, 1.0f, false, {}},
    };
    for (const Case& c : cases) {
        // Fading is read here from the material colour multiplier, whereas the sort-key tests set
        // the camera's render colour.
        gMaterialColorMultiplier = KedoColorValue{1.0f, 1.0f, 1.0f, c.alpha};
        gcMaterial* m = Make(0, c.attributes);
        rec->Clear();
        m->DefaultRenderStateSetup(rec);
        // The recorder was cleared for this case, so a count of 0 means that the call applied no
        // list, not that it repeated an earlier one.
        ASSERT_EQ(rec->renderStates.size(), c.applied ? 1u : 0u) << c.attributes;
        if (c.applied) {
            EXPECT_EQ(rec->renderStates[0], c.expected) << c.attributes;
        }
        m->Release();
    }
}
