/*
 * Checks how overlay drawing and the renderer share the hardware, by reading the recorded graphics
 * state after each sequence of calls. One test puts an overlay between two identical rounds of
 * renderer settings and expects the second round to take effect; the other checks the modes set by
 * OverFrame and then by Finish.
 */
#include "engine/render/gc/gcOverlay2D.h"

#include "engine/render/gc/gcConsoleFixture_test.h"
#include "host/gx/GXState.h"

namespace gx = host::gx;

namespace {

using Overlay2DTest = ConsoleTest;

// After an overlay the renderer's next settings reach the hardware, even those its filters and
// state records last sent before the overlay changed them.
TEST_F(Overlay2DTest, TheRendererSetsWhatAnOverlayChangedAgain) {
    _GXSetNumTevStages(2);
    _GXSetNumTexGens(1);
    _GXSetNumChans(1);
    _GXSetChanCtrl(gx::COLOR0A0, true, gx::SRC_REG, gx::SRC_REG, 1, gx::DF_CLAMP, gx::AF_NONE);
    _GXSetTexCoordGen(0, gx::TG_MTX3x4, gx::TG_POS, gx::TEXMTX0);
    // The same values are sent before and after each overlay. A filter still trusting its record
    // of the first round would drop the second as unchanged, and the overlay's settings would
    // remain, such as the single stage set by Shade where 2 is expected.
    const auto lit = [] {
        _GXSetNumTevStages(2);
        _GXSetNumTexGens(1);
        _GXSetNumChans(1);
        _GXSetChanCtrl(gx::COLOR0A0, true, gx::SRC_REG, gx::SRC_REG, 1, gx::DF_CLAMP, gx::AF_NONE);
        _GXSetTexCoordGen(0, gx::TG_MTX3x4, gx::TG_POS, gx::TEXMTX0);
        SetRenderStates(nullptr);
    };

    struct Case {
        const char* name;
        // The lambdas below capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*overlay)();
    };
    const Case cases[] = {
        {"loading bar",
         [] {
             gcOverlay2D::Screen(640.0f, 480.0f);
             gcOverlay2D::OverFrame();
             gcOverlay2D::Vertices(gcOverlay2D::Layout::kColourTexture);
             gcOverlay2D::Shade(gcOverlay2D::Shading::kTexture);
         }},
        {"reset screen",
         [] {
             gcOverlay2D::Screen(639.0f, 479.0f);
             gcOverlay2D::OverFrame();
             gcOverlay2D::Vertices(gcOverlay2D::Layout::kColour);
             gcOverlay2D::Shade(gcOverlay2D::Shading::kVertexColour);
         }},
        {"font",
         [] {
             // This case leaves out OverFrame, so Shade alone has to make the renderer's record
             // unknown.
             gcOverlay2D::Vertices(gcOverlay2D::Layout::kFixedTexture);
             gcOverlay2D::Shade(gcOverlay2D::Shading::kTexelsTimesWhite);
         }},
    };
    for (const Case& c : cases) {
        lit();
        c.overlay();
        lit();
        const gx::State& s = gx::GetState();
        EXPECT_EQ(s.numTevStages, 2) << c.name;
        EXPECT_EQ(s.numTexGens, 1) << c.name;
        // Shade leaves a 2x4 generator reading the texture coordinate in the textured cases, so
        // these two values show that the generator was really sent again.
        EXPECT_EQ(s.texGens[0].type, gx::TG_MTX3x4) << c.name;
        EXPECT_EQ(s.texGens[0].source, gx::TG_POS) << c.name;
        // The numbered states' defaults: depth tested and written, no blending, no fog.
        EXPECT_TRUE(s.zCompare) << c.name;
        EXPECT_TRUE(s.zUpdate) << c.name;
        EXPECT_EQ(s.zFunc, gx::LEQUAL) << c.name;
        EXPECT_EQ(s.blendMode, gx::BM_NONE) << c.name;
        EXPECT_EQ(s.cullMode, gx::CULL_NONE) << c.name;
        EXPECT_EQ(s.fogType, gx::FOG_NONE) << c.name;
    }
}

TEST_F(Overlay2DTest, AnOverlayDrawsOverWhateverTheFrameHolds) {
    gcOverlay2D::OverFrame();
    // `s` refers to the live state and is no copy, so the checks after Finish see the new values
    // without fetching it again.
    const gx::State& s = gx::GetState();
    EXPECT_FALSE(s.zCompare);
    EXPECT_FALSE(s.zUpdate);
    EXPECT_EQ(s.blendMode, gx::BM_BLEND);
    EXPECT_EQ(s.fogType, gx::FOG_NONE);
    // Finishing gives the renderer its depth and blending back.
    gcOverlay2D::Finish();
    EXPECT_TRUE(s.zCompare);
    EXPECT_TRUE(s.zUpdate);
    EXPECT_EQ(s.zFunc, gx::LEQUAL);
}

} // namespace
