/*
 * Checks how vertex data written through the GX calls is decoded into HostVertex records on a
 * recording back end, and how primitives turn into triangle indices. A decoding test clears the
 * descriptor, chooses attributes and their formats, calls Begin with a vertex count, writes the
 * attributes and then inspects backend.draws. The draw arrives as soon as the announced vertices
 * are complete, so most tests need no End. Descriptor and format settings persist between
 * primitives, which is why the tests start from ClearVtxDesc. The triangulation test at the end
 * needs none of this state.
 */
#include "host/gx/GXTestBackend.h"
#include <cstring>

namespace host::gx {
namespace {

using test::GxTest;

class GxVertexTest : public GxTest {};

// Colour bytes become floats by dividing by 255, so 51 reads back as 0.2. The last vertex (i = 2)
// is the one inspected because its position and texture coordinate differ from those of the first
// two.
TEST_F(GxVertexTest, DirectFloatTriangleReachesBackEndWhenComplete) {
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxDesc(VA_CLR0, DIRECT);
    SetVtxDesc(VA_TEX0, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    SetVtxAttrFmt(VTXFMT0, VA_CLR0, CLR_RGBA, RGBA8, 0);
    SetVtxAttrFmt(VTXFMT0, VA_TEX0, TEX_ST, F32, 0);
    Begin(TRIANGLES, VTXFMT0, 3);
    for (int i = 0; i < 3; ++i) {
        // Runs before each vertex, so a draw sent after only one or two of the three fails here.
        ASSERT_TRUE(backend.draws.empty()) << "drawn before the last vertex";
        Position3f32(float(i), float(i) * 2.0f, -1.0f);
        Color4u8(255, 0, 51, 255);
        TexCoord2f32(0.25f * float(i), 0.5f);
    }
    End();
    ASSERT_EQ(backend.draws.size(), 1u);
    const test::RecordedDraw& d = backend.draws[0];
    EXPECT_EQ(d.primitive, TRIANGLES);
    ASSERT_EQ(d.vertices.size(), 3u);
    EXPECT_EQ(d.attributes, (1u << VA_POS) | (1u << VA_CLR0) | (1u << VA_TEX0));
    const HostVertex& v = d.vertices[2];
    EXPECT_FLOAT_EQ(v.position[0], 2.0f);
    EXPECT_FLOAT_EQ(v.position[1], 4.0f);
    EXPECT_FLOAT_EQ(v.position[2], -1.0f);
    EXPECT_FLOAT_EQ(v.color[0][0], 1.0f);
    EXPECT_FLOAT_EQ(v.color[0][2], 0.2f);
    EXPECT_FLOAT_EQ(v.texCoord[0][0], 0.5f);
    // Absent attributes: white second colour, position matrix and generator matrices by default.
    EXPECT_FLOAT_EQ(v.color[1][3], 1.0f);
    EXPECT_EQ(v.posMtxIndex, PNMTX0);
    EXPECT_EQ(v.texMtxIndex[0], IDENTITY);
}

// Direct fixed-point positions and texture coordinates with fraction bits.
TEST_F(GxVertexTest, DirectFixedPointIsScaledByFractionBits) {
    struct Case {
        CompType type;
        uint8_t frac;
        int raw;
        float expect;
    };
    // The expected value is raw / 2^frac: -384 / 256 = -1.5 and 40000 / 16 = 2500. 40000 and 255
    // also catch a signed read of an unsigned type, and -128 the reverse.
    const Case cases[] = {
        {S16, 8, -384, -1.5f}, {U16, 4, 40000, 2500.0f}, {S8, 6, -128, -2.0f},
        {U8, 1, 255, 127.5f},  {S16, 0, 7, 7.0f},
    };
    for (const Case& c : cases) {
        // The back end accumulates draws, and the checks below expect exactly one, at index 0.
        backend.draws.clear();
        ClearVtxDesc();
        SetVtxDesc(VA_POS, DIRECT);
        SetVtxDesc(VA_TEX1, DIRECT);
        SetVtxAttrFmt(VTXFMT3, VA_POS, POS_XY, c.type, c.frac);
        SetVtxAttrFmt(VTXFMT3, VA_TEX1, TEX_ST, c.type, c.frac);
        Begin(POINTS, VTXFMT3, 1);
        // The write call must match the component type in the format. The raw value goes into x of
        // the position but into the second texture component, so a swap of components shows up.
        switch (c.type) {
        case S16:
            Position2s16(int16_t(c.raw), 0);
            TexCoord2s16(0, int16_t(c.raw));
            break;
        case U16:
            Position2u16(uint16_t(c.raw), 0);
            TexCoord2u16(0, uint16_t(c.raw));
            break;
        case S8:
            Position2s8(int8_t(c.raw), 0);
            TexCoord2s8(0, int8_t(c.raw));
            break;
        default:
            Position2u8(uint8_t(c.raw), 0);
            TexCoord2u8(0, uint8_t(c.raw));
            break;
        }
        ASSERT_EQ(backend.draws.size(), 1u) << c.type;
        const HostVertex& v = backend.draws[0].vertices[0];
        EXPECT_FLOAT_EQ(v.position[0], c.expect);
        EXPECT_FLOAT_EQ(v.position[2], 0.0f); // two-component position
        EXPECT_FLOAT_EQ(v.texCoord[1][1], c.expect);
    }
}

TEST_F(GxVertexTest, IndexedAttributesReadArraysWithStride) {
    // Positions as s16 with 4 fraction bits in a 8-byte stride (2 bytes padding), normals s8,
    // colours RGB565 and RGBA4, texture coordinates u16 with 8 fraction bits.
    struct PosElem {
        int16_t x, y, z, pad;
    };
    // With 4 fraction bits the divisor is 16: {16, 32, -48} reads as (1, 2, -3) and -160 as -10.
    // Element 1 is never indexed, so reaching element 2 depends on the full 8-byte stride.
    const PosElem pos[3] = {{16, 32, -48, 0}, {0, 0, 0, 0}, {-160, 8, 1, 0}};
    // With 6 fraction bits the divisor is 64, so {-32, 0, 64} reads as (-0.5, 0, 1).
    const int8_t nrm[2][3] = {{0, 64, 0}, {-32, 0, 64}};
    const uint16_t clr565[2] = {0xF800, 0x07FF}; // red; cyan
    // Each 4-bit digit is doubled into a byte: 1 becomes 0x11 = 17 and 4 becomes 0x44 = 68.
    const uint16_t clr4444[1] = {0x1234};
    // 8 fraction bits divide by 256, so the pairs read as (1, 0.5) and (4, 0.25).
    const uint16_t tex[2][2] = {{256, 128}, {1024, 64}};
    ClearVtxDesc();
    SetVtxDesc(VA_POS, INDEX8);
    SetVtxDesc(VA_NRM, INDEX8);
    SetVtxDesc(VA_CLR0, INDEX16);
    SetVtxDesc(VA_CLR1, INDEX8);
    SetVtxDesc(VA_TEX0, INDEX16);
    SetVtxAttrFmt(VTXFMT1, VA_POS, POS_XYZ, S16, 4);
    SetVtxAttrFmt(VTXFMT1, VA_NRM, NRM_XYZ, S8, 0);
    SetVtxAttrFmt(VTXFMT1, VA_CLR0, CLR_RGB, RGB565, 0);
    SetVtxAttrFmt(VTXFMT1, VA_CLR1, CLR_RGBA, RGBA4, 0);
    SetVtxAttrFmt(VTXFMT1, VA_TEX0, TEX_ST, U16, 8);
    // The strides are in bytes from one element to the next. The arrays are read through these
    // pointers, so they must outlive the vertex writes below.
    SetArray(VA_POS, pos, sizeof(PosElem));
    SetArray(VA_NRM, nrm, 3);
    SetArray(VA_CLR0, clr565, 2);
    SetArray(VA_CLR1, clr4444, 2);
    SetArray(VA_TEX0, tex, 4);
    Begin(LINES, VTXFMT1, 2);
    // Indices are written per vertex in the order position, normal, colour 0, colour 1, texture
    // coordinate, with the 8-bit or 16-bit call that the descriptor names. The two vertices use
    // different indices for every attribute except colour 1.
    Position1x8(0);
    Normal1x8(1);
    Color1x16(1);
    Color1x8(0);
    TexCoord1x16(0);
    Position1x8(2);
    Normal1x8(0);
    Color1x16(0);
    Color1x8(0);
    TexCoord1x16(1);
    ASSERT_EQ(backend.draws.size(), 1u);
    const auto& v = backend.draws[0].vertices;
    EXPECT_FLOAT_EQ(v[0].position[0], 1.0f);
    EXPECT_FLOAT_EQ(v[0].position[1], 2.0f);
    EXPECT_FLOAT_EQ(v[0].position[2], -3.0f);
    EXPECT_FLOAT_EQ(v[1].position[0], -10.0f);
    EXPECT_FLOAT_EQ(v[1].position[2], 1.0f / 16.0f);
    // Byte normals carry 6 fraction bits whatever the format says.
    EXPECT_FLOAT_EQ(v[0].normal[0], -0.5f);
    EXPECT_FLOAT_EQ(v[0].normal[2], 1.0f);
    EXPECT_FLOAT_EQ(v[1].normal[1], 1.0f);
    // 565 and 4444 expand to full range.
    EXPECT_FLOAT_EQ(v[0].color[0][0], 0.0f);
    EXPECT_FLOAT_EQ(v[0].color[0][1], 1.0f);
    EXPECT_FLOAT_EQ(v[1].color[0][0], 1.0f);
    // RGB565 stores no alpha, so it reads as opaque.
    EXPECT_FLOAT_EQ(v[1].color[0][3], 1.0f);
    EXPECT_FLOAT_EQ(v[0].color[1][0], 17.0f / 255.0f);
    EXPECT_FLOAT_EQ(v[0].color[1][3], 68.0f / 255.0f);
    EXPECT_FLOAT_EQ(v[0].texCoord[0][0], 1.0f);
    EXPECT_FLOAT_EQ(v[0].texCoord[0][1], 0.5f);
    EXPECT_FLOAT_EQ(v[1].texCoord[0][0], 4.0f);
}

// Every colour format expands to 0..1 by replicating its top bits.
TEST_F(GxVertexTest, ColourFormatsExpandToFullRange) {
    struct Case {
        CompType type;
        // A plain function pointer is enough because the lambdas capture nothing. It lets each
        // case pack its colour with the call that fits the size of its format.
        void (*write)();
        float r, g, b, a;
    };
    const Case cases[] = {
        {RGB565, [] { Color1u16(0x801F); }, 132 / 255.0f, 0.0f, 1.0f, 1.0f}, // r 10000 -> 10000100
        {RGB8, [] { Color3u8(1, 2, 3); }, 1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1.0f},
        {RGBX8, [] { Color4u8(1, 2, 3, 0); }, 1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1.0f}, // x ignored
        {RGBA4, [] { Color1u16(0xF08F); }, 1.0f, 0.0f, 136 / 255.0f, 1.0f},
        // 6 bits each: 111111 000000 100000 000001 -> 255, 0, 130, 4
        {RGBA6, [] { Color3u8(0xFC, 0x08, 0x01); }, 1.0f, 0.0f, 130 / 255.0f, 4 / 255.0f},
        {RGBA8, [] { Color4u8(9, 8, 7, 6); }, 9 / 255.0f, 8 / 255.0f, 7 / 255.0f, 6 / 255.0f},
    };
    for (const Case& c : cases) {
        backend.draws.clear();
        ClearVtxDesc();
        SetVtxDesc(VA_POS, DIRECT);
        SetVtxDesc(VA_CLR1, DIRECT);
        SetVtxAttrFmt(VTXFMT2, VA_POS, POS_XY, S8, 0);
        // The component count stays CLR_RGBA throughout, even for types without alpha. The type
        // alone then decides the layout, and RGB565, RGB8 and RGBX8 must still give alpha 1.
        SetVtxAttrFmt(VTXFMT2, VA_CLR1, CLR_RGBA, c.type, 0);
        Begin(POINTS, VTXFMT2, 1);
        Position2s8(0, 0);
        c.write();
        ASSERT_EQ(backend.draws.size(), 1u) << c.type;
        const float* got = backend.draws[0].vertices[0].color[1];
        EXPECT_FLOAT_EQ(got[0], c.r) << c.type;
        EXPECT_FLOAT_EQ(got[1], c.g) << c.type;
        EXPECT_FLOAT_EQ(got[2], c.b) << c.type;
        EXPECT_FLOAT_EQ(got[3], c.a) << c.type;
    }
}

TEST_F(GxVertexTest, ShortNormalsCarryFourteenFractionBits) {
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxDesc(VA_NRM, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    SetVtxAttrFmt(VTXFMT0, VA_NRM, NRM_XYZ, S16, 3); // the fraction bits do not apply to normals
    Begin(POINTS, VTXFMT0, 1);
    Position3f32(0, 0, 0);
    // 14 fraction bits divide by 16384, giving 1 and -0.5. If the format's 3 bits were applied,
    // the first value would be 2048.
    Normal3s16(16384, -8192, 0);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_FLOAT_EQ(backend.draws[0].vertices[0].normal[0], 1.0f);
    EXPECT_FLOAT_EQ(backend.draws[0].vertices[0].normal[1], -0.5f);
}

TEST_F(GxVertexTest, NbtAttributeFillsNormalBinormalTangent) {
    // Three vectors in a row: normal (0, 0, 1), binormal (1, 0, 0), tangent (0, 1, 0). Each has
    // its 1 in a different place, so vectors stored in the wrong order are noticed.
    const float nbt[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxDesc(VA_NBT, INDEX8);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    SetVtxAttrFmt(VTXFMT0, VA_NBT, NRM_NBT, F32, 0);
    SetArray(VA_NBT, nbt, sizeof(nbt));
    Begin(POINTS, VTXFMT0, 1);
    Position3f32(0, 0, 0);
    // A single index fetches all nine floats, which is why the array stride is the size of the
    // whole table.
    Normal1x8(0);
    ASSERT_EQ(backend.draws.size(), 1u);
    const HostVertex& v = backend.draws[0].vertices[0];
    EXPECT_EQ(v.normal[2], 1.0f);
    EXPECT_EQ(v.binormal[0], 1.0f);
    EXPECT_EQ(v.tangent[1], 1.0f);
    EXPECT_TRUE(backend.draws[0].attributes & (1u << VA_NBT));
}

TEST_F(GxVertexTest, MatrixIndicesPerVertexOverrideDefaults) {
    ClearVtxDesc();
    SetVtxDesc(VA_PNMTXIDX, DIRECT);
    SetVtxDesc(VA_TEX1MTXIDX, DIRECT);
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    // These two calls set the defaults. The position matrix is overridden by the vertex, while
    // texture matrix 0 has no per-vertex index and must come from generator 0.
    SetCurrentMtx(PNMTX2);
    SetTexCoordGen(TEXCOORD0, TG_MTX2x4, TG_TEX0, TEXMTX3);
    Begin(POINTS, VTXFMT0, 1);
    // Matrix indices precede the position in the vertex, the position matrix first and then the
    // texture matrices.
    MatrixIndex1x8(PNMTX5);
    MatrixIndex1x8(TEXMTX7);
    Position3f32(1, 2, 3);
    ASSERT_EQ(backend.draws.size(), 1u);
    const HostVertex& v = backend.draws[0].vertices[0];
    EXPECT_EQ(v.posMtxIndex, PNMTX5);
    EXPECT_EQ(v.texMtxIndex[1], TEXMTX7);
    EXPECT_EQ(v.texMtxIndex[0], TEXMTX3); // generator 0's matrix
    EXPECT_FLOAT_EQ(v.position[2], 3.0f);
}

// The packed word holds red in its top byte, so 0x11223344 must equal the four separate bytes
// 0x11, 0x22, 0x33, 0x44. Reversed byte order would put 0x44 in red.
TEST_F(GxVertexTest, ColourWritesKeepComponentOrder) {
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxDesc(VA_CLR0, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XY, F32, 0);
    SetVtxAttrFmt(VTXFMT0, VA_CLR0, CLR_RGBA, RGBA8, 0);
    Begin(POINTS, VTXFMT0, 2);
    Position2f32(0, 0);
    Color1u32(0x11223344);
    Position2f32(0, 0);
    Color4u8(0x11, 0x22, 0x33, 0x44);
    ASSERT_EQ(backend.draws.size(), 1u);
    for (const HostVertex& v : backend.draws[0].vertices) {
        EXPECT_FLOAT_EQ(v.color[0][0], 0x11 / 255.0f);
        EXPECT_FLOAT_EQ(v.color[0][3], 0x44 / 255.0f);
    }
}

TEST_F(GxVertexTest, MisuseIsReportedAndNeverDrawsGarbage) {
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    // The capture must be ended with GetCapturedStderr before another starts, so the text is
    // collected ahead of the assertions that could leave the test early.
    testing::internal::CaptureStderr();
    Position3f32(1, 2, 3); // outside Begin
    Position3f32(1, 2, 3);
    Begin(TRIANGLES, VTXFMT0, 3);
    Position3f32(0, 0, 0);
    // Only one of the three announced vertices was written, so the primitive is dropped instead of
    // drawn.
    End(); // short primitive
    Begin(static_cast<Primitive>(0x88), VTXFMT0, 3);
    Begin(TRIANGLES, static_cast<VtxFmt>(9), 3);
    // The one well-formed primitive in this sequence, and the single draw expected below. It also
    // shows that the refused Begin calls before it leave later drawing intact.
    Begin(POINTS, VTXFMT0, 1);
    Position3f32(0, 0, 0);
    Begin(POINTS, VTXFMT0, 1);
    // The format takes three floats per vertex. Two leave the vertex incomplete, and the next two
    // make four, which overruns it, so nothing is drawn.
    Position2f32(0, 0);
    Position2f32(0, 0); // runs past the announced vertex
    End();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].vertices.size(), 1u);
    // One report per problem, however often it happens.
    size_t count = 0;
    // Counts the occurrences by searching again from one character past each hit. Two stray writes
    // were made above, yet one report is expected.
    for (size_t at = err.find("outside Begin"); at != std::string::npos;
         at = err.find("outside Begin", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    EXPECT_NE(err.find("unknown primitive"), std::string::npos);
    EXPECT_NE(err.find("vertex format out of range"), std::string::npos);
    EXPECT_NE(err.find("ended before"), std::string::npos);
    EXPECT_NE(err.find("more data"), std::string::npos);
}

// Nothing here calls SetArray, so VA_POS must have no array when the test starts. Both points are
// still drawn, with index 500 reading as zero.
TEST_F(GxVertexTest, IndexedAttributeWithoutArrayReadsZeroAndReportsOnce) {
    ClearVtxDesc();
    SetVtxDesc(VA_POS, INDEX16);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        Begin(POINTS, VTXFMT0, 1);
        Position1x16(500);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(backend.draws.size(), 2u);
    EXPECT_EQ(backend.draws[1].vertices[0].position[0], 0.0f);
    EXPECT_NE(err.find("without an array"), std::string::npos);
    // The first and last occurrence coincide only if there is a single one. The check before it is
    // needed because two failed searches would also compare equal.
    EXPECT_EQ(err.find("without an array"), err.rfind("without an array"));
}

TEST_F(GxVertexTest, DescriptorWithoutPositionIsRefused) {
    ClearVtxDesc();
    SetVtxDesc(VA_CLR0, DIRECT);
    testing::internal::CaptureStderr();
    // Begin refuses the primitive, so the colour written next must not produce a draw either.
    Begin(TRIANGLES, VTXFMT0, 3);
    Color1u32(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(backend.draws.empty());
    EXPECT_NE(err.find("without a position"), std::string::npos);
}

// Every primitive is read with the descriptor and format in force at its Begin, whichever way
// they were set: per format, after changes, after settings made again unchanged, and from a
// replayed display list.
TEST_F(GxVertexTest, EachPrimitiveUsesTheDescriptorAndFormatInForce) {
    // Draws one point and returns its decoded vertex. Draws pile up during this test, so the
    // newest is taken from the back; with none at all, a default HostVertex is returned.
    auto point = [&](VtxFmt fmt, auto write) {
        Begin(POINTS, fmt, 1);
        write();
        return backend.draws.empty() ? HostVertex{} : backend.draws.back().vertices[0];
    };
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    SetVtxAttrFmt(VTXFMT1, VA_POS, POS_XYZ, S16, 8);
    const auto floats = [] { Position3f32(1.0f, 2.0f, 3.0f); };
    // With 8 fraction bits these are (1, 2, -3), the same x and y as the floats but the opposite
    // z, so z tells which format was used.
    const auto shorts = [] { Position3s16(256, 512, -768); };
    EXPECT_FLOAT_EQ(point(VTXFMT0, floats).position[2], 3.0f);
    EXPECT_FLOAT_EQ(point(VTXFMT1, shorts).position[2], -3.0f);
    EXPECT_FLOAT_EQ(point(VTXFMT0, floats).position[1], 2.0f);
    // A format change reaches only its format.
    SetVtxAttrFmt(VTXFMT1, VA_POS, POS_XY, S16, 9);
    // 9 fraction bits now divide by 512, so 512 reads as 1. The earlier setting would have given
    // 2.
    EXPECT_FLOAT_EQ(point(VTXFMT1, [] { Position2s16(256, 512); }).position[1], 1.0f);
    EXPECT_FLOAT_EQ(point(VTXFMT0, floats).position[2], 3.0f);
    // The same settings made again, then a descriptor change that reaches every format.
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    EXPECT_FLOAT_EQ(point(VTXFMT0, floats).position[0], 1.0f);
    // The descriptor is shared by all formats, so from here on both formats need a colour format
    // and every vertex must include a colour.
    SetVtxDesc(VA_CLR0, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_CLR0, CLR_RGBA, RGBA8, 0);
    SetVtxAttrFmt(VTXFMT1, VA_CLR0, CLR_RGB, RGB565, 0);
    HostVertex v = point(VTXFMT0, [] {
        Position3f32(1.0f, 2.0f, 3.0f);
        Color4u8(0, 51, 255, 102);
    });
    EXPECT_FLOAT_EQ(v.color[0][1], 0.2f);
    EXPECT_FLOAT_EQ(v.color[0][3], 0.4f);
    v = point(VTXFMT1, [] {
        Position2s16(512, 0);
        Color1u16(0x001F); // pure blue
    });
    // Format 1 still has the two-component position with 9 fraction bits set earlier, so 512 reads
    // as 1.
    EXPECT_FLOAT_EQ(v.position[0], 1.0f);
    EXPECT_FLOAT_EQ(v.color[0][2], 1.0f);
    EXPECT_FLOAT_EQ(v.color[0][0], 0.0f);
    EXPECT_EQ(backend.draws.back().attributes, (1u << VA_POS) | (1u << VA_CLR0));

    // A list that adds a texture coordinate; after it, the descriptor is set back directly.
    alignas(32) static uint8_t list[256];
    // The calls up to EndDisplayList are recorded into the buffer, settings as well as vertex
    // data, for CallDisplayList to replay.
    BeginDisplayList(list, sizeof(list));
    SetVtxDesc(VA_TEX0, DIRECT);
    SetVtxDesc(VA_TEX7, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_TEX0, TEX_ST, F32, 0);
    SetVtxAttrFmt(VTXFMT0, VA_TEX7, TEX_ST, S16, 13); // the last attribute of the format record
    Begin(POINTS, VTXFMT0, 1);
    Position3f32(1.0f, 2.0f, 3.0f);
    Color4u8(0, 0, 0, 0);
    TexCoord2f32(0.5f, 0.25f);
    TexCoord2s16(-8192, 4096);
    const uint32_t size = EndDisplayList();
    ASSERT_GT(size, 0u);
    SetVtxDesc(VA_TEX0, NONE);
    SetVtxDesc(VA_TEX7, NONE);
    // Deliberately differs from the format recorded in the list, so the replay gives the right
    // values only if it applies its own setting.
    SetVtxAttrFmt(VTXFMT0, VA_TEX7, TEX_S, U8, 0);
    // Counted after recording, so the two size checks below measure just the direct point and the
    // replayed one.
    const size_t before = backend.draws.size();
    point(VTXFMT0, [] {
        Position3f32(1.0f, 2.0f, 3.0f);
        Color4u8(0, 0, 0, 0);
    });
    ASSERT_EQ(backend.draws.size(), before + 1);
    // The direct point was read without the recorded texture coordinates, since the descriptor had
    // been set back before it.
    EXPECT_EQ(backend.draws.back().attributes & (1u << VA_TEX0), 0u);
    CallDisplayList(list, size);
    ASSERT_EQ(backend.draws.size(), before + 2);
    EXPECT_FLOAT_EQ(backend.draws.back().vertices[0].texCoord[0][1], 0.25f);
    // 13 fraction bits divide by 8192: -8192 reads as -1 and 4096 as 0.5.
    EXPECT_FLOAT_EQ(backend.draws.back().vertices[0].texCoord[7][0], -1.0f);
    EXPECT_FLOAT_EQ(backend.draws.back().vertices[0].texCoord[7][1], 0.5f);
    // The list's descriptor and formats stay in force for the direct writes after it.
    v = point(VTXFMT0, [] {
        Position3f32(1.0f, 2.0f, 3.0f);
        Color4u8(0, 0, 0, 0);
        TexCoord2f32(0.75f, 0.0f);
        TexCoord2s16(8192, 0);
    });
    EXPECT_FLOAT_EQ(v.texCoord[0][0], 0.75f);
    // 8192 reads as 1 only with the list's S16 format and 13 fraction bits, which replaced the U8
    // format set directly before the replay.
    EXPECT_FLOAT_EQ(v.texCoord[7][0], 1.0f);
}

TEST(Triangulate, EachPrimitiveKeepsWinding) {
    struct Case {
        Primitive p;
        uint32_t count;
        std::vector<uint32_t> expect;
    };
    // Quads split along the 0-2 diagonal, and fans share vertex 0. In a strip every second
    // triangle swaps its first two indices, so vertices 1, 2, 3 come out as 2, 1, 3 and face the
    // same way as their neighbours. Lines and points yield no indices.
    const Case cases[] = {
        {TRIANGLES, 6, {0, 1, 2, 3, 4, 5}},
        {TRIANGLES, 4, {0, 1, 2}}, // an incomplete triangle is dropped
        {QUADS, 4, {0, 1, 2, 0, 2, 3}},
        {TRIANGLESTRIP, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {TRIANGLEFAN, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {LINES, 4, {}},
        {POINTS, 3, {}},
    };
    for (const Case& c : cases) {
        // A new vector per case keeps indices from an earlier case out of the comparison.
        std::vector<uint32_t> out;
        TriangulateIndices(c.p, c.count, out);
        EXPECT_EQ(out, c.expect) << c.p;
    }
}

} // namespace
} // namespace host::gx
