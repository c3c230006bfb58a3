/*
 * Checks the render states and texture stages each basic material kind sends, using a recording
 * camera in place of the real one. A material is made from its kind's key, an attribute word and a
 * number of textures; the recorder is cleared, one step such as Begin or SetupRenderState is run,
 * and the recorded lists are compared with tables written out here. Clearing right before the step
 * matters, as otherwise earlier calls would be counted. The last test goes through the real camera
 * to see the values arrive in the driver.
 */
#include "engine/render/gc/gcBasicMaterials.h"

#include <gtest/gtest.h>

#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcMaterialRecorder_test.h"
#include "engine/render/gc/gcSurface.h"

namespace {

// The texture-stage lists as their columns read: transform, coordinate, address U and V, colour
// arguments and operation, alpha arguments and operation, min, mag and mip filters.
const StateList kModulateClamp = {{24, 0}, {11, 0}, {13, 3}, {14, 3}, {2, 2},  {3, 1}, {1, 4},
                                  {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 0}};
// Written without the empty entry that ends the material's own list, since the recorded lists do
// not contain it.
const StateList kCurrentOnly = {{24, 0}, {11, 0}, {2, 2}, {3, 1}, {1, 3}, {5, 2}, {6, 1}, {4, 3}};

} // namespace

using BasicMaterialTest = MaterialStateTest;

TEST_F(BasicMaterialTest, EachKindAppliesItsRenderStatesInBegin) {
    struct Case {
        const char* name;
        uint32_t key;
        StateList begin; // the list Begin applies; empty when Begin applies none
    };
    // Transparent and Flexible have an empty list because they apply their states per item, so
    // their Begin must send nothing.
    const Case cases[] = {
        {"Interface", 0xA9AAAE1E, {{1, 1}, {7, 0}, {3, 0}, {38, 0}, {17, 0}}},
        {"Additive", 0xC19F3A92, {{11, 2}, {17, 0}, {38, 0}, {7, 0}, {1, 1}, {18, 0}}},
        {"HardEdged", 0x42C60DC5, {{8, 1}, {13, 80}, {14, 5}, {1, 1}}},
        {"Particle", 0xABDFDF42, {{8, 0}, {38, 0}, {7, 0}, {1, 1}, {18, 0}}},
        {"Wireframe", 0x77825A3B, {{38, 0}, {18, 0}}},
        {"Transparent", 0xD665CA09, {}},
        {"Flexible", 0x5C786763, {}},
    };
    for (const Case& c : cases) {
        gcMaterial* m = Make(c.key, 0, 1);
        rec->Clear();
        m->Begin(rec);
        if (c.begin.empty()) {
            // An empty table entry means no call at all, not a call with an empty list.
            EXPECT_TRUE(rec->renderStates.empty()) << c.name;
        } else {
            ASSERT_EQ(rec->renderStates.size(), 1u) << c.name;
            EXPECT_EQ(rec->renderStates[0], c.begin) << c.name;
        }
        // Begin must leave the textures alone; they are set per item.
        EXPECT_TRUE(rec->stages.empty()) << c.name;
        // Nothing to undo after an item or at the end of a run.
        rec->Clear();
        m->CleanupRenderState(rec);
        m->End(rec);
        EXPECT_TRUE(rec->renderStates.empty() && rec->stages.empty()) << c.name;
        m->Release();
    }
}

TEST_F(BasicMaterialTest, TextureStagesOfEachKind) {
    struct Case {
        const char* name;
        uint32_t key;
        const StateList* first;
        const StateList* second; // null: surface 1 on a pass-through stage
    };
    // Key 0 stands for no special kind and gives a Normal material.
    const Case cases[] = {
        {"Normal", 0, &kModulateWrap, &kModulateWrap},
        {"Interface", 0xA9AAAE1E, &kModulateClamp, &kModulateClamp},
        {"Additive", 0xC19F3A92, &kModulateWrap, &kModulateWrap},
        {"HardEdged", 0x42C60DC5, &kModulateWrap, nullptr},
        {"Particle", 0xABDFDF42, &kModulateWrap, nullptr},
        {"Transparent", 0xD665CA09, &kModulateWrap, nullptr},
        {"Wireframe", 0x77825A3B, &kCurrentOnly, nullptr},
    };
    for (const Case& c : cases) {
        // Each kind is tried with one texture and with two, as the second one moves the closing
        // stage from 1 to 2.
        for (bool second : {false, true}) {
            gcMaterial* m = Make(c.key, 0, second ? 2 : 1);
            rec->Clear();
            m->SetupRenderState(rec);
            const auto& st = rec->stages;
            ASSERT_EQ(st.size(), second ? 3u : 2u) << c.name;
            EXPECT_EQ(st[0].stage, 0);
            EXPECT_EQ(st[0].surface, s0);
            EXPECT_TRUE(st[0].hasList);
            EXPECT_EQ(st[0].list, *c.first) << c.name;
            if (second) {
                EXPECT_EQ(st[1].stage, 1);
                EXPECT_EQ(st[1].surface, s1);
                // The surface is passed on in both cases; only the list is missing for kinds that
                // do not blend a second texture.
                EXPECT_EQ(st[1].hasList, c.second != nullptr) << c.name;
                if (c.second) {
                    EXPECT_EQ(st[1].list, *c.second) << c.name;
                }
            }
            // Whatever the kind, the call after the last texture has neither surface nor list and
            // ends the chain.
            const auto& last = st.back();
            EXPECT_EQ(last.stage, second ? 2 : 1);
            EXPECT_EQ(last.surface, nullptr);
            EXPECT_FALSE(last.hasList);
            m->Release();
        }
    }
}

TEST_F(BasicMaterialTest, NormalAppliesAListOnlyWhenTheAlphaCrossesOne) {
    const StateList opaque = {{16, 0}};
    const StateList fading = {{7, 0}};
    gcMaterial* m = Make(0, 0, 1);
    m->Begin(rec);
    struct Step {
        float alpha;
        const StateList* expected; // null: nothing applied
    };
    // The steps stay on a side as well as cross it: 0.99 to 0.5 applies nothing, and neither does
    // 1.0 to 2.0, since everything from 1.0 up is opaque.
    const Step steps[] = {{1.0f, &opaque}, {1.0f, nullptr}, {0.99f, &fading},
                          {0.5f, nullptr}, {1.0f, &opaque}, {2.0f, nullptr}};
    for (const Step& s : steps) {
        // The alpha comes from this global and not from the material, so one material can be taken
        // through all the steps.
        gMaterialColorMultiplier = KedoColorValue{1.0f, 1.0f, 1.0f, s.alpha};
        rec->Clear();
        m->SetupRenderState(rec);
        ASSERT_EQ(rec->renderStates.size(), s.expected ? 1u : 0u) << s.alpha;
        if (s.expected) {
            EXPECT_EQ(rec->renderStates[0], *s.expected) << s.alpha;
        }
    }
    // A new run of Normal items applies a list again.
    m->Begin(rec);
    rec->Clear();
    m->SetupRenderState(rec);
    // The alpha is still 2.0, the same side as the last step, so only the reset in Begin can cause
    // this list.
    EXPECT_EQ(rec->renderStates.size(), 1u);
    m->Release();
}

TEST_F(BasicMaterialTest, TransparentCullsBackFacesOnlyWhenOneSided) {
    // The value 4 comes twice, with 8 between, to show that the shared list is rewritten for each
    // material and keeps nothing from the one before. Attribute 8 alone does not ask for culling,
    // so it expects 1 just as 0 does.
    for (uint32_t attributes : {0x0u, 0x4u, 0x8u, 0x4u}) {
        gcMaterial* m = Make(0xD665CA09, attributes, 1);
        rec->Clear();
        m->SetupRenderState(rec);
        ASSERT_EQ(rec->renderStates.size(), 1u);
        EXPECT_EQ(rec->renderStates[0], (StateList{{1, (attributes & 4) ? 3 : 1}, {7, 0}})) << attributes;
        m->Release();
    }
}

TEST_F(BasicMaterialTest, FlexibleWithoutListsLeavesStatesAndPassesTheLitColour) {
    gcMaterial* m = Make(0x5C786763, 0, 2);
    rec->Clear();
    m->SetupRenderState(rec);
    EXPECT_TRUE(rec->renderStates.empty());
    // The material has two textures, yet without attached lists neither is used: a single call
    // clears stage 0.
    ASSERT_EQ(rec->stages.size(), 1u);
    EXPECT_EQ(rec->stages[0].stage, 0);
    EXPECT_EQ(rec->stages[0].surface, nullptr);
    EXPECT_FALSE(rec->stages[0].hasList);
    m->Release();
}

TEST_F(BasicMaterialTest, FlexibleAppliesAttachedStagesAndMatrices) {
    KedoSurfaceStage a[] = {{1, 4}, {}};
    KedoSurfaceStage b[] = {{1, 3}, {}};
    gcMaterial* m = Make(0x5C786763, 0, 2);
    m->AttachSurfaceStages(a, 0);
    m->AttachSurfaceStages(b, 1);
    rec->Clear();
    m->SetupRenderState(rec);
    // Two stages with their own lists, in slot order, then the closing call.
    ASSERT_EQ(rec->stages.size(), 3u);
    EXPECT_EQ(rec->stages[0].surface, s0);
    EXPECT_EQ(rec->stages[0].list, (StateList{{1, 4}}));
    EXPECT_EQ(rec->stages[1].surface, s1);
    EXPECT_EQ(rec->stages[1].list, (StateList{{1, 3}}));
    EXPECT_EQ(rec->stages[2].surface, nullptr);
    m->Release();
}

// The lists reach the driver's render states through the camera.
TEST_F(BasicMaterialTest, HardEdgedStatesReachTheDriver) {
    gcMaterial* m = Make(0x42C60DC5, 0, 1);
    // Selecting the material on the real camera runs its Begin, which is where the HardEdged list
    // is applied; no test code calls Begin here.
    camera->SetKedoMaterial(m, 0);
    // These four values are the pairs of the HardEdged list, read back from the driver by state
    // number.
    EXPECT_EQ(GetRenderState(8), 1u);
    EXPECT_EQ(GetRenderState(13), 80u);
    EXPECT_EQ(GetRenderState(14), 5u);
    EXPECT_EQ(GetRenderState(1), 1u);
    camera->BeginScene();
    m->Release();
}
