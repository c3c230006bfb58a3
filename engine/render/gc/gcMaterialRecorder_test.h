// Tests only: a console camera that records the render-state and texture-stage lists handed to it
// before passing them on, the fixture the material kinds' state tests share, and the lists several
// of them expect.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/scene/surfaces/KedoRenderState.h"

using StateList = std::vector<std::pair<uint32_t, int32_t>>;

// The texture-stage list that modulates a wrapped, trilinear texture, as its columns read:
// transform, coordinate, address U and V, colour arguments and operation, alpha arguments and
// operation, min, mag and mip filters.
const StateList kModulateWrap = {{24, 0}, {11, 0}, {13, 1}, {14, 1}, {2, 2},  {3, 1}, {1, 4},
                                 {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 2}};
// The render states of the two-sided and hard-edged flags.
const StateList kTwoSided = {{1, 1}, {7, 0}};
const StateList kAlphaTest = {{8, 1}, {13, 96}, {14, 5}};

// A material attribute word: parameters A (bits 16-23) and B (bits 24-31) and the low flags.
inline uint32_t MaterialParams(int a, int b = 0, uint32_t flags = 0) {
    return (uint32_t(uint8_t(int8_t(a))) << 16) | (uint32_t(uint8_t(int8_t(b))) << 24) | flags;
}

inline StateList ToList(const KedoRenderState* s) {
    StateList out;
    for (; s && s->kind != 0; ++s) out.emplace_back(uint32_t(s->kind), s->value);
    return out;
}
inline StateList ToList(const KedoSurfaceStage* s) {
    StateList out;
    for (; s && s->kind != 0; ++s) out.emplace_back(uint32_t(s->kind), s->value);
    return out;
}

class RecordingCamera : public gcCamera {
public:
    struct Stage {
        int stage;
        KedoSurface* surface;
        bool hasList;
        StateList list;
    };

    RecordingCamera() : gcCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}

    void SetRenderStates(KedoRenderState* states) override {
        renderStates.push_back(ToList(states));
        gcCamera::SetRenderStates(states);
    }
    void SetTextureStages(int stage, KedoSurface* surface, KedoSurfaceStage* list, bool noState) override {
        stages.push_back(Stage{stage, surface, list != nullptr, ToList(list)});
        gcCamera::SetTextureStages(stage, surface, list, noState);
    }
    void Clear() {
        renderStates.clear();
        stages.clear();
    }

    std::vector<StateList> renderStates;
    std::vector<Stage> stages;
};

// The render-state lists a material applies: `begin` in Begin (which binds no stage), `setup` in
// SetupRenderState (an empty list: none applied), and nothing in CleanupRenderState and End.
inline void ExpectRenderStateLists(RecordingCamera* rec, gcMaterial* m, const StateList& begin,
                                   const StateList& setup, const char* name) {
    rec->Clear();
    m->Begin(rec);
    EXPECT_TRUE(rec->stages.empty()) << name;
    if (begin.empty()) {
        EXPECT_TRUE(rec->renderStates.empty()) << name;
    } else {
        ASSERT_EQ(rec->renderStates.size(), 1u) << name;
        EXPECT_EQ(rec->renderStates[0], begin) << name;
    }
    rec->Clear();
    m->SetupRenderState(rec);
    if (setup.empty()) {
        EXPECT_TRUE(rec->renderStates.empty()) << name;
    } else {
        ASSERT_EQ(rec->renderStates.size(), 1u) << name;
        EXPECT_EQ(rec->renderStates[0], setup) << name;
    }
    rec->Clear();
    m->CleanupRenderState(rec);
    m->End(rec);
    EXPECT_TRUE(rec->renderStates.empty() && rec->stages.empty()) << name;
}

// A console test with a recording camera and two 8 x 8 surfaces for the materials it makes.
class MaterialStateTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        rec = new (false) RecordingCamera();
        s0 = new (false) gcSurface(8, 8, nullptr);
        s1 = new (false) gcSurface(8, 8, nullptr);
    }
    void TearDown() override {
        rec->BeginScene();
        rec->Release();
        s0->Release();
        s1->Release();
        ConsoleTest::TearDown();
    }
    // A material of kind `key` on the first `surfaces` of s0 and s1.
    gcMaterial* Make(uint32_t key, uint32_t attributes = 0, int surfaces = 2) {
        KedoMaterialDesc d = {key, attributes, surfaces, {}};
        if (surfaces > 0) d.surfaces[0] = s0;
        if (surfaces > 1) d.surfaces[1] = s1;
        return static_cast<gcMaterial*>(gcMaterials::CreateMaterial(d));
    }
    // Begin and SetupRenderState as the camera runs them for the first item of a run.
    void StartItem(gcMaterial* m) {
        rec->Clear();
        m->Begin(rec);
        m->SetupRenderState(rec);
    }

    RecordingCamera* rec = nullptr;
    gcSurface* s0 = nullptr;
    gcSurface* s1 = nullptr;
};
