/*
 * Sets up the graphics hardware for flat pictures and sends their vertices directly, keeping no
 * state of its own. A caller picks the view, the mode over the frame, the vertex layout and the
 * shading, loads a texture if the shading reads one, and then calls Draw, whose vertices must
 * match the layout last chosen. OverFrame, Shade and Finish end by making the renderer's record of
 * the hardware unknown, since they change settings behind its back.
 */
#include "engine/render/gc/gcOverlay2D.h"

#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcVideo.h"
#include "host/mtx/MTX.h"

namespace gx = host::gx;

namespace {

gx::Primitive ToGx(gcOverlay2D::Primitive p) {
    switch (p) {
    case gcOverlay2D::Primitive::kQuads:
        return gx::QUADS;
    case gcOverlay2D::Primitive::kTriangles:
        return gx::TRIANGLES;
    case gcOverlay2D::Primitive::kTriangleStrip:
        // The strip shares the final return with values outside the enumeration, so every path
        // returns a primitive.
        break;
    }
    return gx::TRIANGLESTRIP;
}

gx::TexFormat ToGx(gcOverlay2D::Format f) {
    switch (f) {
    case gcOverlay2D::Format::kRGBA8:
        return gx::TexFormat::RGBA8;
    case gcOverlay2D::Format::kRGB5A3:
        return gx::TexFormat::RGB5A3;
    case gcOverlay2D::Format::kRGB565:
        return gx::TexFormat::RGB565;
    case gcOverlay2D::Format::kI4:
        break;
    }
    return gx::TexFormat::I4;
}

} // namespace

void gcOverlay2D::Viewport(float width, float height) {
    gx::SetViewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
}

void gcOverlay2D::Screen(float right, float bottom) {
    host::mtx::Mtx44 projection;
    // The top is 0 and the bottom is the larger number, so y grows downwards: with `bottom` 480, y
    // = 0 is the upper edge and y = 480 the lower one.
    host::mtx::Ortho(projection, 0.0f, bottom, 0.0f, right, 0.0f, 1.0f);
    gx::SetProjection(projection, gx::ORTHOGRAPHIC);
    host::mtx::Mtx identity;
    host::mtx::Identity(identity);
    gx::LoadPosMtxImm(identity, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
}

void gcOverlay2D::OverFrame(bool keepDepthMode) {
    gx::SetFog(gx::FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, gx::Color{0, 0, 0, 0});
    gx::SetBlendMode(gx::BM_BLEND, gx::BL_SRCALPHA, gx::BL_INVSRCALPHA, gx::LO_CLEAR);
    gx::SetCullMode(gx::CULL_NONE);
    if (!keepDepthMode) gx::SetZMode(false, gx::ALWAYS, false);
    gcForgetHardwareState();
}

void gcOverlay2D::Vertices(Layout layout) {
    // Attributes left enabled by an earlier draw would make the hardware expect data that Draw
    // does not send, so the descriptor starts empty.
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::DIRECT);
    if (layout == Layout::kFixedTexture) {
        gx::SetVtxDesc(gx::VA_TEX0, gx::DIRECT);
        // Four fraction bits: a position of 168 means 10.5. The texture coordinates have none, so
        // they reach the texture matrix as whole texels.
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::S16, 4);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::U16, 0);
        return;
    }
    gx::SetVtxDesc(gx::VA_CLR0, gx::DIRECT);
    if (layout == Layout::kColourTexture) gx::SetVtxDesc(gx::VA_TEX0, gx::DIRECT);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::F32, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
    if (layout == Layout::kColourTexture) gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::F32, 0);
}

void gcOverlay2D::Shade(Shading shading) {
    const bool textured = shading != Shading::kVertexColour;
    const bool registerColour = shading == Shading::kTexelsTimesWhite;
    gx::SetNumChans(1);
    gx::SetChanCtrl(gx::COLOR0A0, false,
                    shading == Shading::kTexture || registerColour ? gx::SRC_REG : gx::SRC_VTX,
                    registerColour ? gx::SRC_REG : gx::SRC_VTX, gx::LIGHT_NULL, gx::DF_NONE, gx::AF_NONE);
    // kFixedTexture vertices carry no colour, so the colour comes from this register; multiplying
    // by opaque white leaves the texel unchanged.
    if (registerColour) gx::SetChanMatColor(gx::COLOR0A0, gx::Color{255, 255, 255, 255});
    gx::SetNumTexGens(textured ? 1 : 0);
    if (textured)
        gx::SetTexCoordGen(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_TEX0,
                           registerColour ? gx::TEXMTX0 : gx::IDENTITY);
    switch (shading) {
    case Shading::kTexture:
        gx::SetTevOp(gx::TEVSTAGE0, gx::REPLACE);
        // Stage 1 is prepared here but stays idle until SecondStage(true), which sets only the
        // stage count and the stage's inputs.
        gx::SetTevOp(gx::TEVSTAGE1, gx::PASSCLR);
        break;
    case Shading::kTextureTimesVertex:
    case Shading::kTexelsTimesWhite:
        gx::SetTevOp(gx::TEVSTAGE0, gx::MODULATE);
        break;
    case Shading::kVertexColour:
        gx::SetTevOp(gx::TEVSTAGE0, gx::PASSCLR);
        break;
    }
    // This goes back to one stage, so SecondStage(true) has to come after Shade, not before it.
    gx::SetNumTevStages(1);
    if (textured)
        gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR0A0);
    else
        gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR0A0);
    gcForgetHardwareState();
}

void gcOverlay2D::SecondStage(bool on) {
    gx::SetNumTevStages(on ? 2 : 1);
    if (on) gx::SetTevOrder(gx::TEVSTAGE1, gx::TEXCOORD0, gx::TEXMAP1, gx::COLOR0A0);
}

void gcOverlay2D::Draw(Primitive primitive, const Vertex* vertices, int count, Layout layout) {
    // The hardware takes exactly the number of vertices announced here, so `count` must fit in 16
    // bits and the loop must send every one, each attribute in descriptor order: position, colour,
    // texture coordinate.
    gx::Begin(ToGx(primitive), gx::VTXFMT0, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        gx::Position3f32(v.x, v.y, 0.0f);
        gx::Color4u8(v.colour.r, v.colour.g, v.colour.b, v.colour.a);
        if (layout == Layout::kColourTexture) gx::TexCoord2f32(v.u, v.v);
    }
    gx::End();
}

void gcOverlay2D::Draw(Primitive primitive, const FixedVertex* vertices, int count, int16_t z) {
    gx::Begin(ToGx(primitive), gx::VTXFMT0, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        gx::Position3s16(vertices[i].x, vertices[i].y, z);
        gx::TexCoord2u16(vertices[i].s, vertices[i].t);
    }
    gx::End();
}

uint32_t gcOverlay2D::TextureSize(uint16_t width, uint16_t height, Format format) {
    // Textures are stored in whole tiles, so the size is rounded up: a 10 x 10 kI4 texture fills
    // four 8 x 8 tiles of 32 bytes, 128 bytes in all.
    return gx::GetTexBufferSize(width, height, ToGx(format), false, 0);
}

void gcOverlay2D::InitTexture(gcOverlayTexture& texture, const void* pixels, uint16_t width, uint16_t height,
                              Format format, bool nearest) {
    // The texture object records the address of `pixels` and copies nothing, so the pixels must
    // stay in place until the drawing that uses them is done.
    gx::InitTexObj(&texture, pixels, width, height, ToGx(format), gx::CLAMP, gx::CLAMP, false);
    if (nearest) gx::InitTexObjLOD(&texture, gx::NEAR, gx::NEAR, 0.0f, 0.0f, 0.0f, false, false, gx::ANISO_1);
}

void gcOverlay2D::LoadTexture(gcOverlayTexture& texture, uint32_t map) {
    _GXLoadTexObj(&texture, map);
}

void gcOverlay2D::ScaleTexels(float width, float height) {
    host::mtx::Mtx m;
    // With a width of 512, texel 64 becomes 64 / 512 = 0.125. Both sizes must be non-zero, and
    // Shade(kTexelsTimesWhite) reads the matrix from this slot.
    host::mtx::Scale(m, 1.0f / width, 1.0f / height, 1.0f);
    gx::LoadTexMtxImm(m, gx::TEXMTX0, gx::MTX2x4);
}

void gcOverlay2D::Finish() {
    gx::SetZMode(true, gx::LEQUAL, true);
    gx::SetBlendMode(gx::BM_BLEND, gx::BL_SRCALPHA, gx::BL_INVSRCALPHA, gx::LO_CLEAR);
    gx::SetColorUpdate(true);
    gx::SetAlphaUpdate(true);
    gx::DrawDone();
    gcForgetHardwareState();
}

void gcOverlay2D::WaitDrawn() {
    gx::WaitDrawDone();
}
