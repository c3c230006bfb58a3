// Test helper: an offscreen display shared by the pixel tests, each test starting from the GX
// power-on state with a pixel-exact orthographic set-up (x right, y down, in EFB pixels).
#pragma once

#include "host/gx/GLBackend.h"
#include "host/gx/GX.h"
#include "host/mtx/MTX.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace host::gx::gltest {

inline uint8_t A(uint32_t argb) {
    return uint8_t(argb >> 24);
}
inline uint8_t R(uint32_t argb) {
    return uint8_t(argb >> 16);
}
inline uint8_t G(uint32_t argb) {
    return uint8_t(argb >> 8);
}
inline uint8_t B(uint32_t argb) {
    return uint8_t(argb);
}

class GLPixelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::os::Init();
        host::vi::Init();
        std::string error;
        started_ = StartDisplay(Display::Headless, error);
        if (!started_) noContext_ = "no offscreen OpenGL context: " + error;
    }
    static void TearDownTestSuite() { StopDisplay(); }

    void SetUp() override {
        ASSERT_TRUE(started_) << noContext_;
        Init(fifo_, sizeof fifo_);
        SetViewport(0, 0, 640, 480, 0, 1);
        SetScissor(0, 0, 640, 480);
        Mtx44 p;
        host::mtx::Ortho(p, 0, 480, 0, 640, 0, 1);
        SetProjection(p, ORTHOGRAPHIC);
        Mtx id;
        host::mtx::Identity(id);
        LoadPosMtxImm(id, PNMTX0);
        LoadNrmMtxImm(id, PNMTX0);
        SetCurrentMtx(PNMTX0);
        ClearVtxDesc();
        SetVtxDesc(VA_POS, DIRECT);
        SetVtxDesc(VA_CLR0, DIRECT);
        SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
        SetVtxAttrFmt(VTXFMT0, VA_CLR0, CLR_RGBA, RGBA8, 0);
        SetNumChans(1);
        SetChanCtrl(COLOR0A0, false, SRC_REG, SRC_VTX, LIGHT_NULL, DF_NONE, AF_NONE);
        SetNumTexGens(0);
        SetNumTevStages(1);
        SetTevOrder(TEVSTAGE0, TEXCOORD_NULL, TEXMAP_NULL, COLOR0A0);
        SetTevOp(TEVSTAGE0, PASSCLR);
        SetCullMode(CULL_NONE);
        SetZMode(false, ALWAYS, false);
        SetBlendMode(BM_NONE, BL_ONE, BL_ZERO, LO_COPY);
        SetAlphaCompare(ALWAYS, 0, AOP_AND, ALWAYS, 0);
        ClearEfb(Color{0, 0, 0, 0});
    }

    // Clears the EFB through a display copy with clearing (the console's only way).
    void ClearEfb(Color color, uint32_t z = 0xFFFFFF) {
        SetCopyClear(color, z);
        SetDispCopySrc(0, 0, 640, 480);
        SetDispCopyDst(640, 480);
        CopyDisp(scratch_, true);
    }

    // A rectangle in EFB pixels at depth z (0 near .. 1 far) with one vertex colour.
    void DrawRect(float x0, float y0, float x1, float y1, Color c, float z = 0.5f) {
        Begin(QUADS, VTXFMT0, 4);
        const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
        for (int i = 0; i < 4; ++i) {
            Position3f32(xs[i], ys[i], -z);
            Color4u8(c.r, c.g, c.b, c.a);
        }
        End();
    }

    // A rectangle with texture coordinates (s0, t0) at the top left and (s1, t1) at the bottom right;
    // the descriptor must have VA_TEX0 (UseTexCoords).
    void DrawTexRect(float x0, float y0, float x1, float y1, Color c, float s0, float t0, float s1,
                     float t1) {
        Begin(QUADS, VTXFMT0, 4);
        const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
        const float ss[4] = {s0, s0, s1, s1}, ts[4] = {t0, t1, t1, t0};
        for (int i = 0; i < 4; ++i) {
            Position3f32(xs[i], ys[i], -0.5f);
            Color4u8(c.r, c.g, c.b, c.a);
            TexCoord2f32(ss[i], ts[i]);
        }
        End();
    }

    void UseTexCoords() {
        SetVtxDesc(VA_TEX0, DIRECT);
        SetVtxAttrFmt(VTXFMT0, VA_TEX0, TEX_ST, F32, 0);
        SetNumTexGens(1);
        SetTexCoordGen(TEXCOORD0, TG_MTX2x4, TG_TEX0, IDENTITY);
    }

    // Loads an image into a map with nearest filtering.
    void LoadTexture(TexObj& obj, const void* image, uint16_t w, uint16_t h, TexFormat format, TexMapID map,
                     TexWrapMode wrap = CLAMP) {
        InitTexObj(&obj, image, w, h, format, wrap, wrap, false);
        InitTexObjLOD(&obj, NEAR, NEAR, 0, 0, 0, false, false, ANISO_1);
        LoadTexObj(&obj, map);
    }

    uint32_t Peek(uint16_t x, uint16_t y) {
        uint32_t c = 0;
        PeekARGB(x, y, &c);
        return c;
    }

    alignas(32) static inline uint8_t fifo_[4096];
    alignas(32) static inline uint8_t scratch_[640 * 480 * 2];
    static inline bool started_ = false;
    static inline std::string noContext_;
};

} // namespace host::gx::gltest
