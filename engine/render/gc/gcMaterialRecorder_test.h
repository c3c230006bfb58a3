// Tests only: a console camera that records the render-state and texture-stage lists handed to it
// before passing them on.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/scene/KedoRenderState.h"

using StateList = std::vector<std::pair<uint32_t, int32_t>>;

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
