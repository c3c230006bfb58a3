// What executes the graphics state: the state layer assembles each primitive into host vertices
// and hands it here with the state it is drawn with, and forwards copies, pixel peeks and pokes,
// synchronisation points and texture invalidations. One back end is current (SetBackend); the null
// back end keeps nothing and draws nothing (--no-gpu, state tests).
//
// Texture safety: the graphics processor knows no buffer sizes. A back end that decodes a texture
// map (TexObj image, width, height, format, mip levels) reads GetTexBufferSize(...) bytes from
// the image. When the image lies in memory whose extent is known to the host (a heap block, a
// frame-buffer copy destination), a back end refuses (reports once and samples as zero) a texture
// whose size runs past that extent.
#pragma once

#include "host/gx/GXShaderKey.h"
#include "host/gx/GXState.h"
#include <cstdint>
#include <vector>

namespace host::gx {

// One vertex after the state layer has read and dequantised it. Attributes missing from the
// descriptor are: position z 0 (two-component positions), normal/binormal/tangent 0, colours
// opaque white (1, 1, 1, 1), texture coordinates 0. The matrix indices hold the per-vertex index
// when the descriptor has one, else the current position matrix (SetCurrentMtx) and each
// generator's matrix (SetTexCoordGen2), so the back end can always index matrix memory with them.
struct HostVertex {
    float position[3];
    float normal[3];
    float binormal[3];
    float tangent[3];
    float color[2][4];      // 0..1, COLOR0 and COLOR1 in R, G, B, A
    float texCoord[8][2];   // raw coordinate sets TEX0..TEX7 (the generators' inputs)
    uint8_t posMtxIndex;    // matrix-memory row of the position matrix (0, 3, ... 27)
    uint8_t texMtxIndex[8]; // matrix-memory row of each generator's first matrix (30 + 3n, 60...)
    uint8_t pad[3];
};
static_assert(sizeof(HostVertex) == 156);

// Bits of DrawCall::attributes: 1 << Attr for each attribute the descriptor has (VA_NBT sets the
// bits of VA_NRM and VA_NBT).
struct DrawCall {
    Primitive primitive = TRIANGLES; // as given to Begin (QUADS included: split (0,1,2), (0,2,3))
    const HostVertex* vertices = nullptr;
    uint32_t count = 0;
    uint32_t attributes = 0;
    const State* state = nullptr;   // matrices, colours, lights, fog, alpha refs, texture maps...
    const ShaderKey* key = nullptr; // the normalised program configuration of *state
    uint64_t keyHash = 0;           // HashShaderKey(*key)
    uint64_t serial = 0;            // state->serial: equal serials = identical state
};

class Backend {
public:
    virtual ~Backend() = default;

    // A complete primitive. The pointers live until the call returns.
    virtual void Draw(const DrawCall& call) = 0;
    // False for a back end that throws primitives away: their vertices are then not assembled.
    virtual bool WantsPrimitives() const { return true; }
    // Display copy from the embedded frame buffer to an external frame buffer at dest, using the
    // state's copy settings (dispCopySrc, dispCopyDst*, dispCopyYScale, vfilter/verticalFilter,
    // dispCopyGamma, pixelFmt) and, with clear, clearing the source rectangle to copyClearColor and
    // copyClearZ afterwards.
    virtual void CopyDisp(void* dest, bool clear, const State& state) = 0;
    // Texture copy to dest in texCopyFormat from texCopySrc, box-filtered 2 x 2 when texCopyMipmap,
    // with the same clear rule. The copied image replaces any cached texture at dest.
    virtual void CopyTex(void* dest, bool clear, const State& state) = 0;
    // Embedded frame-buffer access; ARGB 0xAARRGGBB.
    virtual uint32_t PeekARGB(uint16_t x, uint16_t y) = 0;
    virtual void PokeARGB(uint16_t x, uint16_t y, uint32_t argb) = 0;
    // Pushes pending work (Flush, SetDrawDone, WaitDrawDone).
    virtual void Flush() {}
    // A draw-sync token or the draw-done marker has been passed.
    virtual void DrawSync(uint16_t /*token*/) {}
    virtual void DrawDone() {}
    // Drop every cached texture (InvalidateTexAll).
    virtual void InvalidateTexAll() = 0;
    // Memory at [addr, addr + bytes) was rewritten by the CPU (cache flush or invalidate): drop
    // cached textures that overlap it.
    virtual void InvalidateTexRange(const void* addr, uint32_t bytes) = 0;
};

class NullBackend final : public Backend {
public:
    void Draw(const DrawCall&) override {}
    bool WantsPrimitives() const override { return false; }
    void CopyDisp(void*, bool, const State&) override {}
    void CopyTex(void*, bool, const State&) override {}
    uint32_t PeekARGB(uint16_t, uint16_t) override { return 0xFF000000u; } // opaque black
    void PokeARGB(uint16_t, uint16_t, uint32_t) override {}
    void InvalidateTexAll() override {}
    void InvalidateTexRange(const void*, uint32_t) override {}
};

// The current back end; null selects the built-in null back end. The state layer does not own it.
void SetBackend(Backend* backend);
Backend* GetBackend();

// Indices of the triangles of a primitive of `count` vertices (QUADS, TRIANGLES, TRIANGLESTRIP,
// TRIANGLEFAN), each with the winding of the first triangle, appended to `out`; lines and points
// append nothing. Strips alternate so that every triangle keeps the same facing.
void TriangulateIndices(Primitive primitive, uint32_t count, std::vector<uint32_t>& out);

} // namespace host::gx
