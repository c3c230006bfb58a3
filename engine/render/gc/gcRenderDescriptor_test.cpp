/*
 * Checks the arithmetic behind vertex formats and the writers that fill locked buffers. The format
 * word decides the vertex size, the stream offsets and the number of index blocks, and the tests
 * compare these with hand-worked tables. Quantisation works through shared globals:
 * SetCurrentDescriptor measures the attached streams and sets the formats and fraction bits, which
 * the FloatTo functions then use, so it has to run first. In the lock tests, Lock points the
 * record's streams into a buffer and each writer call stores one value and moves its own stream on
 * to the next vertex.
 */
#include "engine/render/gc/gcRenderDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"

namespace gx = host::gx;

namespace {

// The sums add up the parts in 16-bit units, so a float position is 3 x 2 = 6. Bits 0x100 and
// 0x200 together form a count of texture sets, which makes 0x300 three sets, and 0x2000 shrinks
// each set from 4 units to 2.
TEST(VertexFormat, SizesInSixteenBitUnits) {
    struct Case {
        unsigned int format;
        int size;
    } cases[] = {
        {0x0, 6},                // float position
        {0x111, 8 + 2 + 4},      // screen position, diffuse, one set
        {0x3114, 3 + 6 + 2 + 2}, // compressed position, normal, diffuse, one compressed set
        {0x2, 14},               // position and blend data
        {0x3, 8},                // screen position wins over weights
        {0x1002, 14},            // weights win over compression
        {0x4004, 6 + 6 + 18},    // normal, binormal, tangent
        {0x220, 6 + 2 + 4 + 4},  // specular, two float sets
        {0x2300, 6 + 2 + 2 + 2}, // three compressed sets
    };
    for (const Case& c : cases) EXPECT_EQ(GetVertexSize(c.format), c.size) << std::hex << c.format;
}

TEST_F(ConsoleTest, PointSizeIsFatal) {
    // A format with this bit has to stop the caller, as a made-up size would go on to set strides
    // and buffer sizes.
    EXPECT_THROW(GetVertexSize(0x8), std::runtime_error);
}

// Lists divide and drop the remainder, so 7 line vertices give 3 lines and 20 triangle vertices
// give 6 triangles. Strips and fans subtract the vertices that open them, and the result is held
// at 0: one strip index gives 0, not -1.
TEST(VertexFormat, PrimitiveCodesAndCounts) {
    struct Case {
        unsigned int code;
        gx::Primitive hw;
        int n, primitives;
    } cases[] = {
        {0, gx::TRIANGLES, 9, 3},     {1, gx::POINTS, 5, 5},           {2, gx::LINES, 7, 3},
        {3, gx::LINESTRIP, 5, 4},     {4, gx::TRIANGLES, 20, 6},       {5, gx::TRIANGLESTRIP, 10, 8},
        {6, gx::TRIANGLEFAN, 6, 4},   {7, gx::POINTS, 4, 4},           {8, gx::TRIANGLES, 6, 2},
        {9, gx::TRIANGLESTRIP, 4, 2}, {10, gx::LINES, 4, 2},           {11, gx::TRIANGLES, 3, 1},
        {12, gx::TRIANGLES, 6, 2},    {15, gx::TRIANGLES, 3, 1},       {5, gx::TRIANGLESTRIP, 1, 0},
        {3, gx::LINESTRIP, 0, 0},     {0x25, gx::TRIANGLESTRIP, 3, 1}, // only the low 4 bits count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gxprimitivetype(c.code), c.hw) << c.code;
        EXPECT_EQ(gcPrimitiveCount(c.code, c.n), c.primitives) << c.code << " n " << c.n;
    }
}

// Position takes one block, and a normal, a diffuse colour and one or two texture sets add theirs:
// 0x214 gives 1 + 1 + 1 + 2 = 5. Specular (0x20) adds none because it shares the position's index.
TEST(VertexFormat, MultiIndexBlocks) {
    struct Case {
        unsigned int format;
        int blocks;
    } cases[] = {
        {0x0, 1}, {0x4, 2}, {0x14, 3}, {0x114, 4}, {0x214, 5}, {0x300, 1}, {0x20, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(gcMultiIndexBlocks(c.format), c.blocks) << std::hex << c.format;

    KedoRenderDescriptor d(nullptr);
    d.format = 0x114;
    d.primitive = KedoRenderDescriptor::kMultiTriangles;
    d.indexCount = 24;
    // Format 0x114 has four blocks, so 24 indices describe 24 / 4 = 6 corners. The same list as
    // plain triangles has one block and keeps all 24.
    EXPECT_EQ(gcElementCount(d), 6);
    d.primitive = KedoRenderDescriptor::kTriangleList;
    EXPECT_EQ(gcElementCount(d), 24);
}

// Collects the (first, count) pairs handed to the callback, so that a whole split can be compared
// in one expectation.
std::vector<std::pair<int, int>> Strips(std::vector<uint16_t> indices) {
    std::vector<std::pair<int, int>> out;
    gcForEachStrip(indices.data(), int(indices.size()),
                   [&](int first, int count) { out.emplace_back(first, count); });
    return out;
}

// Two marked indices open a strip, and the second of them stays inside it instead of starting
// another. A strip runs up to the next marked pair or the end of the list: with a pair at 7 and 8
// of ten indices, the last strip is (7, 3).
TEST(VertexFormat, StripsSplitAtTheirMarkers) {
    const uint16_t m = kKedoStripMarker;
    using Spans = std::vector<std::pair<int, int>>;
    // Markers on indices 0, 1, 5, 6 of ten: two strips of five.
    EXPECT_EQ(Strips({uint16_t(0 | m), uint16_t(1 | m), 2, 3, 4, uint16_t(5 | m), uint16_t(6 | m), 7, 8, 9}),
              (Spans{{0, 5}, {5, 5}}));
    // Three strips, the last of three indices.
    EXPECT_EQ(Strips({uint16_t(0 | m), uint16_t(1 | m), 2, uint16_t(3 | m), uint16_t(4 | m), 5, 6,
                      uint16_t(7 | m), uint16_t(8 | m), 9}),
              (Spans{{0, 3}, {3, 4}, {7, 3}}));
    // No markers: one strip.
    EXPECT_EQ(Strips({0, 1, 2, 3}), (Spans{{0, 4}}));
    EXPECT_TRUE(Strips({}).empty());
}

// Positions, normals and texture coordinates of n vertices, three floats apiece (two for uv).
struct MeshArrays {
    std::vector<float> positions, normals, uvs;
};

// Stores pointers into the vectors, not copies, so the arrays must outlive their use through d and
// must not be resized after this call. Empty normals or texture coordinates leave their stream as
// it was.
void Attach(KedoRenderDescriptor& d, MeshArrays& a) {
    d.vertexRecord.streams[KEDO_STREAM_POSITION] = {a.positions.data(), 3, 3, int(a.positions.size() / 3)};
    if (!a.normals.empty())
        d.vertexRecord.streams[KEDO_STREAM_NORMAL] = {a.normals.data(), 3, 3, int(a.normals.size() / 3)};
    if (!a.uvs.empty()) d.vertexRecord.streams[KEDO_STREAM_UV0] = {a.uvs.data(), 2, 2, int(a.uvs.size() / 2)};
}

// With k bits for the integer part, a signed 16-bit value keeps 15 - k fraction bits and an
// unsigned one 16 - k, never fewer than 0. One negative value is enough to make the format signed.
// For 70000, k is 17, and 16 - 17 is held at 0.
TEST(Quantisation, FractionBitsFollowTheLargestMagnitude) {
    struct Case {
        std::vector<float> positions;
        int format, decbit;
    } cases[] = {
        {{-100.0f, 50.0f, 100.0f}, gx::S16, 8}, // k = 7, signed
        {{0.0f, 0.5f, 1.0f}, gx::U16, 15},      // k = 1, unsigned
        {{0.0f, 0.0f, 0.0f}, gx::U16, 16},      // k = 0
        {{-1.0f, 2.0f, 3.0f}, gx::S16, 13},     // k = 2
        {{-40000.0f, 0.0f, 1.0f}, gx::S16, 0},  // 2^15 and more: no negative fraction bits
        {{70000.0f, 0.0f, 1.0f}, gx::U16, 0},
    };
    for (const Case& c : cases) {
        // Normals and texture coordinates stay the same in each case, so their formats must not
        // change with the positions. A largest value of 0.75 still takes one integer bit, hence 16
        // - 1 = 15.
        MeshArrays a{c.positions, {0.0f, 0.0f, 1.0f}, {0.25f, 0.75f}};
        KedoRenderDescriptor d(nullptr);
        d.vertexCount = 1;
        Attach(d, a);
        SetCurrentDescriptor(d);
        EXPECT_EQ(vtxformat, c.format) << c.positions[0];
        EXPECT_EQ(vtxdecbit, c.decbit) << c.positions[0];
        EXPECT_EQ(nrmformat, gx::U8);
        EXPECT_EQ(nrmdecbit, 7);
        EXPECT_EQ(texformat, gx::U16);
        EXPECT_EQ(texdecbit, 15);
    }
}

TEST(Quantisation, ConversionsDropTheFractionAndSaturate) {
    // Each stream holds a negative value and so becomes signed. The position -40000 also leaves no
    // fraction bits, which makes the scale 1 and puts the value itself out of range.
    MeshArrays a{{-40000.0f, 1.0f, 2.0f}, {-1.0f, 0.0f, 0.5f}, {-0.5f, 0.25f}};
    KedoRenderDescriptor d(nullptr);
    d.vertexCount = 1;
    Attach(d, a);
    SetCurrentDescriptor(d);
    // The two position results below hold only at scale 1, so the test stops here if that is not
    // the case.
    ASSERT_EQ(vtxdecbit, 0);
    EXPECT_EQ(FloatToVertex16(-40000.0f), -32768);
    EXPECT_EQ(FloatToVertex16(2.9f), 2);
    EXPECT_EQ(nrmformat, gx::S8);
    EXPECT_EQ(nrmdecbit, 6);
    // With 6 fraction bits the scale is 64: 0.5 x 64 = 32 and -1 x 64 = -64.
    EXPECT_EQ(FloatToNormal8(0.5f), 32);
    EXPECT_EQ(FloatToNormal8(-1.0f), -64);
    EXPECT_EQ(texdecbit, 14);
    // 0.25 x 2^14 = 4096.
    EXPECT_EQ(FloatToTexture16(0.25f), 4096);
    EXPECT_EQ(ipow(2, 0), 1);
    EXPECT_EQ(ipow(2, 10), 1024);
}

// As a multi-index batch all three normals are measured, and 3.0 needs two integer bits. As a
// plain list just the first vertexCount = 2 are read, their largest value is 1, and one bit is
// enough.
TEST(Quantisation, MultiIndexStreamsUseTheirOwnCounts) {
    // Two positions but three normals; the third normal is the largest.
    MeshArrays a{
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, 0.0f}, {}};
    KedoRenderDescriptor d(nullptr);
    d.vertexCount = 2;
    d.primitive = KedoRenderDescriptor::kMultiTriangles;
    Attach(d, a);
    SetCurrentDescriptor(d);
    EXPECT_EQ(nrmdecbit, 8 - 2);
    d.primitive = KedoRenderDescriptor::kTriangleList;
    SetCurrentDescriptor(d);
    EXPECT_EQ(nrmdecbit, 8 - 1);
}

// In each row t is the cross product n x b, so a normal along x, which gives a zero b, gives a
// zero t as well. The helper must return zeros there and not divide by the missing length.
TEST(Writers, TangentFrame) {
    struct Case {
        float n[3], b[3], t[3];
    } cases[] = {
        {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}, // b has no length: left unnormalised
    };
    for (const Case& c : cases) {
        float b[3], t[3];
        CalculateBinormalTangent(c.n[0], c.n[1], c.n[2], b[0], b[1], b[2], t[0], t[1], t[2]);
        for (int i = 0; i < 3; ++i) {
            // Adding 0.0f turns a negative zero into a positive one, so the sign of a zero
            // component plays no part in the comparison.
            EXPECT_FLOAT_EQ(b[i] + 0.0f, c.b[i]) << i;
            EXPECT_FLOAT_EQ(t[i] + 0.0f, c.t[i]) << i;
        }
    }
}

// ---- Locking and the buffered writers -----------------------------------------------------------

class LockTest : public ConsoleTest {
protected:
    // The descriptors go before the base class tears down, since they were made with its camera.
    // The count afterwards turns each test on this fixture into a leak check: a buffer still alive
    // at this point fails it.
    void TearDown() override {
        descriptors.clear(); // each releases its cooky
        ConsoleTest::TearDown();
        EXPECT_EQ(gcBuffer::LiveCount(), 0);
    }
    KedoRenderDescriptor& Make(uint32_t format, int vertices, int indices = 0, uint32_t primitive = 0) {
        descriptors.emplace_back(camera);
        KedoRenderDescriptor& d = descriptors.back();
        d.format = format;
        d.vertexCount = vertices;
        d.indexCount = indices;
        d.primitive = primitive;
        return d;
    }
    // The address moves on as the writers store values, so a test that wants the start of the
    // buffer must take it straight after Lock.
    static const uint8_t* Bytes(const KedoRenderDescriptor& d, int slot) {
        return static_cast<const uint8_t*>(d.vertexRecord.streams[slot].data);
    }
    // A deque keeps the references returned by Make valid when more descriptors are appended; a
    // vector could move them.
    std::deque<KedoRenderDescriptor> descriptors;
};

TEST_F(LockTest, ZeroVerticesLeaveTheRecordClearAndMakeNoCooky) {
    KedoRenderDescriptor& d = Make(0x10, 0);
    // A non-null pointer is planted first, so that finding null afterwards proves Lock cleared the
    // record and did not merely leave it alone.
    d.vertexRecord.streams[0].data = &d;
    camera->Lock(d, false);
    EXPECT_EQ(d.cooky, nullptr);
    EXPECT_EQ(d.vertexRecord.streams[0].data, nullptr);
    EXPECT_EQ(d.vertexRecord.writers.position3, nullptr);
}

// Offsets are in bytes, while the stride is in 32-bit units, or in 16-bit units once 0x1000 or
// 0x2000 is set. For 0x114 the last set starts at 28 and ends at 36 = 9 x 4; for 0x1110 it starts
// at 10 and ends at 18 = 9 x 2.
TEST_F(LockTest, InterleavedLayoutOfEachFormat) {
    struct Case {
        uint32_t format;
        int stride;     // in the layout's units
        int offsets[6]; // position, blend, normal, diffuse, specular, first set (-1 absent)
    } cases[] = {
        {0x114, 9, {0, -1, 12, 24, -1, 28}},  {0x1, 4, {0, -1, -1, -1, -1, -1}},
        {0x2, 7, {0, 12, -1, -1, -1, -1}},    {0x4034, 17, {0, -1, 12, 48, 52, -1}},
        {0x1110, 9, {0, -1, -1, 6, -1, 10}}, // 16-bit units from here on
        {0x2100, 8, {0, -1, -1, -1, -1, 12}}, {0x3234, 17, {0, -1, 6, 18, 22, 26}},
    };
    // Same order as the offsets in each case; the two arrays are read with one index.
    const int slots[6] = {KEDO_STREAM_POSITION, KEDO_STREAM_WEIGHTS,  KEDO_STREAM_NORMAL,
                          KEDO_STREAM_DIFFUSE,  KEDO_STREAM_SPECULAR, KEDO_STREAM_UV0};
    for (const Case& c : cases) {
        KedoRenderDescriptor& d = Make(c.format, 3);
        camera->Lock(d, false);
        const uint8_t* base = Bytes(d, KEDO_STREAM_POSITION);
        ASSERT_NE(base, nullptr);
        for (int i = 0; i < 6; ++i) {
            const KedoStridedArray& s = d.vertexRecord.streams[slots[i]];
            if (c.offsets[i] < 0) {
                EXPECT_EQ(s.data, nullptr) << std::hex << c.format << " stream " << slots[i];
                continue;
            }
            EXPECT_EQ(static_cast<const uint8_t*>(s.data) - base, c.offsets[i])
                << std::hex << c.format << " stream " << slots[i];
            EXPECT_EQ(s.stride, c.stride) << std::hex << c.format;
            EXPECT_EQ(s.count, 3);
        }
        // The distance of 4 bytes is that of a compressed set, which fits because the one case
        // with this bit, 0x3234, also has 0x2000. Float sets would lie 8 bytes apart.
        if (c.format & 0x200) {
            EXPECT_EQ(static_cast<const uint8_t*>(d.vertexRecord.streams[KEDO_STREAM_UV0 + 1].data) - base,
                      c.offsets[5] + 4);
        }
    }
}

template <typename T>
T Read(const uint8_t* p) {
    T v;
    // Copying the bytes avoids a misaligned or wrongly typed access, as compressed layouts put
    // values at offsets that are not multiples of four.
    std::memcpy(&v, p, sizeof v);
    return v;
}

TEST_F(LockTest, BufferedWritersStoreTheLayoutsValues) {
    KedoRenderDescriptor& d = Make(0x224, 2); // normal, specular, two float sets
    camera->Lock(d, false);
    // Kept from before the first write, because the stream's own pointer will have passed both
    // vertices by the time they are checked.
    const uint8_t* v0 = Bytes(d, KEDO_STREAM_POSITION);
    KedoRenderVertexRecord& r = d.vertexRecord;
    for (int i = 0; i < 2; ++i) {
        const float f = float(i + 1);
        r.Position(f, 2 * f, 3 * f);
        r.Normal(0.0f, f, 0.0f, 99.0f); // the fourth value has no room
        r.Specular(0xAA112233u);
        r.UV(0.5f * f, 0.25f * f);
        r.SecondUV(-f, f);
    }
    // Position 12, normal 12, specular 4 and two float sets of 8 bytes each make 44, which is 22
    // units of 16 bits.
    const int size = GetVertexSize(0x224) * 2; // 44 bytes
    for (int i = 0; i < 2; ++i) {
        const uint8_t* v = v0 + i * size;
        const float f = float(i + 1);
        EXPECT_EQ(Read<float>(v + 0), f);
        EXPECT_EQ(Read<float>(v + 8), 3 * f);
        EXPECT_EQ(Read<float>(v + 16), f);
        // A float layout turns the ARGB word into R, G, B, A byte order, so alpha moves from the
        // top of the word to the last byte.
        const uint8_t rgba[4] = {0x11, 0x22, 0x33, 0xAA};
        EXPECT_EQ(std::memcmp(v + 24, rgba, 4), 0);
        EXPECT_EQ(Read<float>(v + 28), 0.5f * f);
        EXPECT_EQ(Read<float>(v + 36), -f);
        EXPECT_EQ(Read<float>(v + 40), f);
    }
}

TEST_F(LockTest, CompressedWritersQuantiseAndSaturate) {
    KedoRenderDescriptor& d = Make(0x1120, 1); // 16-bit position, specular, one float set
    // A shift of 8 scales by 256: 1.5 becomes 384 and -2 becomes -512, while 200 would be 51200
    // and is held at 32767.
    d.positionShift = 8;
    camera->Lock(d, false);
    const uint8_t* v = Bytes(d, KEDO_STREAM_POSITION);
    d.vertexRecord.Position(1.5f, -2.0f, 200.0f);
    d.vertexRecord.Specular(0xAA112233u);
    EXPECT_EQ(Read<int16_t>(v + 0), 384);
    EXPECT_EQ(Read<int16_t>(v + 2), -512);
    EXPECT_EQ(Read<int16_t>(v + 4), 32767);
    const uint8_t argb[4] = {0xAA, 0x11, 0x22, 0x33}; // a compressed layout keeps the word as it lies
    EXPECT_EQ(std::memcmp(v + 6, argb, 4), 0);
}

TEST_F(LockTest, UvOnlyCompressionKeepsFloatPositionsInSixteenBitStrides) {
    KedoRenderDescriptor& d = Make(0x2100, 2);
    d.textureShift = 12;
    camera->Lock(d, false);
    const uint8_t* v = Bytes(d, KEDO_STREAM_POSITION);
    d.vertexRecord.Position(1.0f, 2.0f, 3.0f);
    // The call to Position moved its stream on by one vertex: 12 bytes of position and 4 of
    // texture coordinates.
    EXPECT_EQ(Bytes(d, KEDO_STREAM_POSITION) - v, 8 * 2); // stride 8 in 16-bit units
    // Still lands in vertex 0, since the texture stream keeps its own place. The shift of 12
    // scales by 4096, so 0.5 becomes 2048 and -0.25 becomes -1024.
    d.vertexRecord.UV(0.5f, -0.25f);
    EXPECT_EQ(Read<float>(v + 4), 2.0f);
    EXPECT_EQ(Read<int16_t>(v + 12), 2048);
    EXPECT_EQ(Read<int16_t>(v + 14), -1024);
}

TEST_F(LockTest, WritesBeyondTheLockedVerticesAreDropped) {
    KedoRenderDescriptor& d = Make(0x10, 1);
    camera->Lock(d, false);
    d.vertexRecord.Position(1.0f, 1.0f, 1.0f);
    d.vertexRecord.Color(KedoColor{1, 2, 3, 4});
    d.vertexRecord.Position(9.0f, 9.0f, 9.0f); // no room: nothing is written past the buffer
    d.vertexRecord.Color(KedoColor{9, 9, 9, 9});
    // The count is the room left: it falls from 1 to 0 with the first write, and a dropped write
    // must not take it below 0.
    EXPECT_EQ(d.vertexRecord.streams[KEDO_STREAM_POSITION].count, 0);
    EXPECT_EQ(d.vertexRecord.streams[KEDO_STREAM_DIFFUSE].count, 0);
}

TEST_F(LockTest, RelockingWithMoreVerticesOrIndicesGrowsTheBuffers) {
    KedoRenderDescriptor& d = Make(0x10, 3, 3, KedoRenderDescriptor::kTriangleList);
    camera->Lock(d, false);
    camera->Unlock(d);
    auto* c = static_cast<easyRenderDescriptorCooky*>(d.cooky);
    // Saved by value, because the cooky is updated in place when the buffers grow.
    const uint32_t firstVertexBytes = c->vertexBytes;

    d.vertexCount = 300;
    d.indexCount = 600;
    camera->Lock(d, false);
    EXPECT_EQ(d.cooky, c); // the same cooky, with buffers big enough
    // Format 0x10 takes 6 + 2 = 8 units or 16 bytes a vertex, so 300 vertices need 4800 bytes; 600
    // indices of 16 bits need 1200.
    EXPECT_GE(c->vertexBytes, 300u * uint32_t(GetVertexSize(0x10)) * 2u);
    EXPECT_GT(c->vertexBytes, firstVertexBytes);
    EXPECT_GE(c->indexBytes, 600u * 2u);
    // Fills the vertices and indices to the last entry, so the grown buffers are used over the
    // full requested size.
    for (int i = 0; i < 300; ++i) {
        d.vertexRecord.Position(float(i), 0.0f, 0.0f);
        d.vertexRecord.Color(KedoColor{1, 2, 3, 4});
    }
    for (int i = 0; i < 600; ++i) d.indices[i] = uint16_t(i % 300);
    camera->Unlock(d);

    // Fewer vertices later keep the bigger buffers.
    const gcBuffer* vb = c->vertexBuffer;
    d.vertexCount = 10;
    d.indexCount = 3;
    camera->Lock(d, false);
    EXPECT_EQ(c->vertexBuffer, vb);
    camera->Unlock(d);
}

TEST_F(LockTest, StaticDriverDataCannotBeLocked) {
    KedoRenderDescriptor& d = Make(0x10, 3);
    // Set by hand in place of a full initialisation. The descriptor owns it from here and releases
    // it in TearDown.
    d.cooky = CreateFastCooky();
    camera->Lock(d, false);
    // Lock signals its refusal through the record: no writer and no stream address is set.
    EXPECT_EQ(d.vertexRecord.writers.position3, nullptr);
    EXPECT_EQ(d.vertexRecord.streams[0].data, nullptr);
}

} // namespace
