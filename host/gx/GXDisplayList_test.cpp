/*
 * Checks display-list recording and replay by running one set of primitives both directly and
 * through a list, then comparing the draws that reach the test back end. The fixture owns the
 * vertex arrays and builds the layout and primitives; the tests wrap those helpers in
 * BeginDisplayList and EndDisplayList and pass the returned size to CallDisplayList. Other tests
 * cover encoded sizes, matrix loads, overflow, malformed commands, incomplete primitives and calls
 * made out of turn. The array addresses go into a list but not the array contents, so the
 * fixture's data must still exist at replay.
 */
#include "host/gx/GXTestBackend.h"
#include <cstring>

namespace host::gx {
namespace {

using test::GxTest;
using test::RecordedDraw;

// The byte counts, array values and expected floats in the tests all derive from this one layout,
// so a change to DeclareLayout or Primitives has to be carried into them.
class GxDisplayListTest : public GxTest {
protected:
    struct PosElem {
        int16_t x, y, z;
    };
    // With 8 fraction bits the raw values divide by 256: the first element reads as (1, 0, -2),
    // the second as (0, 0.5, 0.25).
    PosElem positions[4] = {{256, 0, -512}, {0, 128, 64}, {-256, -128, 0}, {32, 32, 32}};
    uint8_t colours[2][4] = {{255, 0, 0, 255}, {0, 0, 255, 128}};

    // The vertex layout of a compressed mesh: indexed s16 positions (8 fraction bits), indexed
    // colours, direct s16 texture coordinates with 10 fraction bits and a direct byte normal.
    void DeclareLayout() {
        // Clearing first keeps attributes of an earlier descriptor from adding bytes to each
        // vertex, which would break kVertexBytes.
        ClearVtxDesc();
        SetVtxDesc(VA_POS, INDEX8);
        SetVtxDesc(VA_NRM, DIRECT);
        SetVtxDesc(VA_CLR0, INDEX16);
        SetVtxDesc(VA_TEX0, DIRECT);
        SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, S16, 8);
        SetVtxAttrFmt(VTXFMT0, VA_NRM, NRM_XYZ, S8, 0);
        SetVtxAttrFmt(VTXFMT0, VA_CLR0, CLR_RGBA, RGBA8, 0);
        SetVtxAttrFmt(VTXFMT0, VA_TEX0, TEX_ST, S16, 10);
        SetArray(VA_POS, positions, sizeof(PosElem));
        SetArray(VA_CLR0, colours, 4);
    }
    static constexpr uint32_t kVertexBytes = 1 + 3 + 2 + 4; // the layout above

    // The calls follow the descriptor's order: position index, normal, colour index, texture
    // coordinate. Colours alternate because there are only two; s is i * 512 / 1024, half of i,
    // and t is always -1.
    void Vertex(uint8_t i) {
        Position1x8(i);
        Normal3s8(0, 64, static_cast<int8_t>(-i));
        Color1x16(i & 1);
        TexCoord2s16(static_cast<int16_t>(i * 512), static_cast<int16_t>(-1024));
    }

    // The same primitives whether drawn or recorded.
    void Primitives() {
        // The four primitives hold 3 + 4 + 4 + 2 = 13 vertices, a total that the size calculations
        // repeat.
        Begin(TRIANGLES, VTXFMT0, 3);
        for (uint8_t i = 0; i < 3; ++i) Vertex(i);
        Begin(TRIANGLESTRIP, VTXFMT0, 4);
        for (uint8_t i = 0; i < 4; ++i) Vertex(i);
        Begin(QUADS, VTXFMT0, 4);
        // Reversed indices give the quad a vertex order different from the strip's, so mixed-up
        // vertex data would show in the comparison.
        for (uint8_t i = 0; i < 4; ++i) Vertex(3 - i);
        Begin(LINESTRIP, VTXFMT0, 2);
        Vertex(1);
        Vertex(2);
    }
    // Bytes the console needs for Primitives() after DeclareLayout() inside a list: the two vertex
    // descriptor registers and three format registers (6 bytes each), two arrays (two 6-byte
    // register writes each), and 3 bytes per primitive header plus the vertex data.
    static constexpr uint32_t kConsoleBytes = 2 * 6 + 3 * 6 + 2 * 12 + 4 * 3 + (3 + 4 + 4 + 2) * kVertexBytes;

    // The ASSERT on each vertex count comes before memcmp so that the comparison cannot run past
    // the shorter array. Vertices are compared bit for bit, padding included.
    static void ExpectSameDraws(const std::vector<RecordedDraw>& a, const std::vector<RecordedDraw>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].primitive, b[i].primitive) << i;
            EXPECT_EQ(a[i].attributes, b[i].attributes) << i;
            ASSERT_EQ(a[i].vertices.size(), b[i].vertices.size()) << i;
            EXPECT_EQ(std::memcmp(a[i].vertices.data(), b[i].vertices.data(),
                                  a[i].vertices.size() * sizeof(HostVertex)),
                      0)
                << "draw " << i;
            EXPECT_TRUE(a[i].key == b[i].key) << i;
        }
    }
};

TEST_F(GxDisplayListTest, ReplayDrawsWhatDirectCallsDraw) {
    DeclareLayout();
    Primitives();
    // A copy, because backend.draws is cleared before recording and again between replays.
    const std::vector<RecordedDraw> direct = backend.draws;
    ASSERT_EQ(direct.size(), 4u);
    EXPECT_FLOAT_EQ(direct[0].vertices[0].position[0], 1.0f);
    EXPECT_FLOAT_EQ(direct[0].vertices[0].position[2], -2.0f);
    EXPECT_FLOAT_EQ(direct[0].vertices[1].texCoord[0][0], 0.5f);
    EXPECT_FLOAT_EQ(direct[0].vertices[1].texCoord[0][1], -1.0f);
    EXPECT_FLOAT_EQ(direct[0].vertices[1].color[0][3], 128.0f / 255.0f);

    alignas(32) static uint8_t list[1024];
    backend.draws.clear();
    BeginDisplayList(list, sizeof(list));
    // The layout is declared again inside the list because BeginDisplayList leaves out settings
    // made before it; without this the replay would depend on the descriptor current at that time.
    DeclareLayout();
    Primitives();
    const uint32_t size = EndDisplayList();
    EXPECT_TRUE(backend.draws.empty()) << "recording must not draw";
    ASSERT_GT(size, 0u);

    // Replay after the descriptor was changed: the list brings its own.
    ClearVtxDesc();
    // A float x, y position makes vertices of 8 bytes instead of 10, so the replay matches only if
    // the list's descriptor and format commands take effect before its first primitive.
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XY, F32, 0);
    CallDisplayList(list, size);
    ExpectSameDraws(direct, backend.draws);
    backend.draws.clear();
    CallDisplayList(list, size); // replayable any number of times
    ExpectSameDraws(direct, backend.draws);
}

TEST_F(GxDisplayListTest, RecordedSizeNeverExceedsConsoleEncoding) {
    alignas(32) static uint8_t list[1024];
    BeginDisplayList(list, sizeof(list));
    DeclareLayout();
    Primitives();
    const uint32_t size = EndDisplayList();
    // Both sizes are compared after padding: 196 bytes round up to 224 for the console, while our
    // 186 round up to 192.
    const uint32_t console = (kConsoleBytes + 31) & ~31u;
    EXPECT_LE(size, console);
    EXPECT_EQ(size % 32, 0u);
    // Our own content: 6 + 16 bytes of layout, two 11-byte arrays, then headers and vertices.
    const uint32_t ours = 6 + 16 + 2 * 11 + 4 * 3 + 13 * kVertexBytes;
    EXPECT_EQ(size, (ours + 31) & ~31u);

    // Matrix loads: each smaller than the console's transform-unit load (header + 5 bytes).
    Mtx m = {{1, 0, 0, 2}, {0, 1, 0, 3}, {0, 0, 1, 4}};
    BeginDisplayList(list, sizeof(list));
    LoadPosMtxImm(m, PNMTX1);
    LoadNrmMtxImm(m, PNMTX1);
    LoadTexMtxImm(m, TEXMTX0, MTX2x4);
    LoadTexMtxImm(m, PTTEXMTX0, MTX3x4);
    const uint32_t mtxSize = EndDisplayList();
    // That is 184 bytes against our 50 + 38 + 34 + 50 = 172; both pad to 192, so the bound is met
    // with equality.
    const uint32_t mtxConsole = (5 + 48) + (5 + 36) + (5 + 32) + (5 + 48);
    EXPECT_LE(mtxSize, (mtxConsole + 31) & ~31u);
}

TEST_F(GxDisplayListTest, MatrixLoadsInListTakeEffectOnReplay) {
    alignas(32) static uint8_t list[256];
    Mtx m = {{2, 0, 0, 5}, {0, 2, 0, 6}, {0, 0, 2, 7}};
    BeginDisplayList(list, sizeof(list));
    LoadPosMtxImm(m, PNMTX4);
    LoadTexMtxImm(m, TEXMTX9, MTX2x4);
    const uint32_t size = EndDisplayList();
    // Recording leaves the matrix memory alone; the load happens only in CallDisplayList.
    EXPECT_EQ(GetState().posTexMtx[12][3], 0.0f);
    CallDisplayList(list, size);
    // PNMTX4 starts at row 12, so row 14 is its third row. TEXMTX9 starts at row 57, so row 58 is
    // its second, with translation 6.
    EXPECT_EQ(GetState().posTexMtx[12][3], 5.0f);
    EXPECT_EQ(GetState().posTexMtx[14][2], 2.0f);
    EXPECT_EQ(GetState().posTexMtx[58][3], 6.0f);
}

TEST_F(GxDisplayListTest, OverflowReportsOnceReturnsZeroAndStaysInBuffer) {
    // The 16 bytes past the declared size are a guard. Layout and first header take 44 + 3 = 47 of
    // the 64 bytes, leaving too little for the triangle's 30 bytes of vertices.
    alignas(32) uint8_t buffer[64 + 16];
    std::memset(buffer, 0xA5, sizeof(buffer));
    testing::internal::CaptureStderr();
    BeginDisplayList(buffer, 64);
    DeclareLayout();
    Primitives();
    EXPECT_EQ(EndDisplayList(), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    for (size_t i = 64; i < sizeof(buffer); ++i)
        ASSERT_EQ(buffer[i], 0xA5) << "wrote past the buffer at " << i;
    EXPECT_NE(err.find("overflowed"), std::string::npos);
    // Equal first and last positions mean a single report: once the overflow flag is set, Write
    // returns before reporting again.
    EXPECT_EQ(err.find("overflowed"), err.rfind("overflowed"));
    EXPECT_TRUE(backend.draws.empty());
    // The next list records normally.
    alignas(32) static uint8_t list[1024];
    BeginDisplayList(list, sizeof(list));
    Primitives();
    EXPECT_GT(EndDisplayList(), 0u);
}

TEST_F(GxDisplayListTest, MalformedListsAreReportedNotExecutedPastTheFault) {
    DeclareLayout();
    alignas(32) static uint8_t list[256];
    BeginDisplayList(list, sizeof(list));
    Begin(TRIANGLES, VTXFMT0, 3);
    for (uint8_t i = 0; i < 3; ++i) Vertex(i);
    const uint32_t size = EndDisplayList();
    ASSERT_GT(size, 0u);
    testing::internal::CaptureStderr();
    // The header announces three vertices, 30 bytes, but only 20 follow, so the size check stops
    // the replay before drawing.
    CallDisplayList(list, 3 + 2 * kVertexBytes); // cut inside the vertex data
    // The two zeros are skipped as padding; 0x07 matches no command and ends the list.
    const uint8_t bad[] = {0x00, 0x00, 0x07, 0x41};
    CallDisplayList(bad, sizeof(bad));
    // All 50 bytes are present, so the length check passes and it is the id, beyond the last
    // position matrix, that is refused.
    const uint8_t badMatrix[2 + 48] = {0x28, 200};
    CallDisplayList(badMatrix, sizeof(badMatrix));
    // 0xC0 is the first value above the primitive range, so it falls through to the
    // unknown-command branch.
    const uint8_t badPrimitive[] = {0xC0, 1, 0};
    CallDisplayList(badPrimitive, sizeof(badPrimitive));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(backend.draws.empty());
    EXPECT_NE(err.find("truncated"), std::string::npos);
    EXPECT_NE(err.find("unknown command"), std::string::npos);
    EXPECT_NE(err.find("matrix id"), std::string::npos);
}

TEST_F(GxDisplayListTest, IncompletePrimitiveIsLeftOutOfTheList) {
    DeclareLayout();
    alignas(32) static uint8_t list[512];
    testing::internal::CaptureStderr();
    BeginDisplayList(list, sizeof(list));
    Begin(TRIANGLES, VTXFMT0, 3);
    Vertex(0);                 // two vertices short
    Begin(POINTS, VTXFMT0, 1); // drops the triangle
    Vertex(1);
    Begin(LINES, VTXFMT0, 2);
    Vertex(2); // one vertex short at the end of the list
    // EndDisplayList calls End before padding, so the unfinished line is dropped there and its
    // header does not stay in the list.
    const uint32_t size = EndDisplayList();
    testing::internal::GetCapturedStderr();
    ASSERT_GT(size, 0u);
    CallDisplayList(list, size);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].primitive, POINTS);
    EXPECT_FLOAT_EQ(backend.draws[0].vertices[0].position[1], 0.5f); // vertex 1: y = 128 / 256
}

TEST_F(GxDisplayListTest, NestingAndUnbalancedCallsAreRefused) {
    alignas(32) static uint8_t a[128], b[128];
    testing::internal::CaptureStderr();
    EXPECT_EQ(EndDisplayList(), 0u);
    BeginDisplayList(a, sizeof(a));
    BeginDisplayList(b, sizeof(b));
    // The refused second BeginDisplayList leaves list a open, and the recording check comes before
    // the length is looked at, so even a zero-byte call is reported.
    CallDisplayList(b, 0);
    EndDisplayList();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no display list is open"), std::string::npos);
    EXPECT_NE(err.find("already open"), std::string::npos);
    EXPECT_NE(err.find("while recording"), std::string::npos);
}

} // namespace
} // namespace host::gx
