/*
 * Checks the console particle batch against geometry worked out by hand. Records go into a cache
 * through its Add calls, Render turns them into draws, and the tests read back the captured
 * vertices with their positions, texture coordinates, colours and order. One test runs
 * CountRibbons and BuildStreams on arrays of its own to check counts and capacities, and the last
 * one draws through an offscreen context and looks at pixels. The caches are reached through
 * static functions, so both fixtures flush them with RenderAll before a test adds its records and
 * again before the cache is released.
 */
#include "engine/render/gc/gcParticleCache.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/gc/gcBatchFixture_test.h"
#include "host/gx/GLTestFixture.h"

namespace gx = host::gx;

namespace {

class ParticleBatchTest : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        // Flushes records still waiting in a cache, which would otherwise be drawn together with
        // this test's own and upset the draw and vertex counts.
        KedoParticleCache::RenderAll(camera);
        cache = KedoParticleCache::GetCache(&video, "spark", KEDO_BLEND_ALPHA);
    }
    void TearDown() override {
        // The flush needs the camera and the cache, so it runs before the cache is released and
        // before the base fixture is torn down.
        KedoParticleCache::RenderAll(camera);
        cache->Release();
        BatchTest::TearDown();
    }
    // Positions of the quad batch are stored relative to the view-box centre.
    KedoVector3 Rel(const KedoVector3& p) const { return p - centre; }

    KedoParticleCache* cache = nullptr;
    // The three colours differ in alpha as well as in hue, so a colour taken from the wrong record
    // fails the comparison.
    const KedoColor red{255, 0, 0, 128};
    const KedoColor blue{0, 0, 255, 255};
    const KedoColor green{0, 255, 0, 64};
};

TEST_F(ParticleBatchTest, ParticlesFaceTheCameraAndTurnByTheTables) {
    // Camera at the origin looking +z: right (1,0,0), up (0,1,0), forward (0,0,1).
    struct Case {
        // In table steps: 128 is a quarter turn and 256 a half turn, so 512 steps make a full one.
        int rotation;
        KedoVector3 a, b; // the half axes of the square, size 2
    } cases[] = {
        {0, {2, 0, 0}, {0, 2, 0}},
        {128, {0, 2, 0}, {-2, 0, 0}}, // a quarter turn
        {256, {-2, 0, 0}, {0, -2, 0}},
    };
    for (const Case& c : cases) {
        // The captured draws pile up across the cases; clearing them makes draws[0] the draw of
        // this case.
        backend.draws.clear();
        const KedoVector3 p(1.0f, 2.0f, 50.0f);
        cache->AddParticle(camera, p, red, 2.0f, 0.0f);
        // The angle is the record's extra field. It is overwritten after the add, so the expected
        // corners depend on the case alone and not on what AddParticle put there.
        cache->GetLast()->extra = uint16_t(c.rotation);
        cache->Render(camera);
        ASSERT_EQ(backend.draws.size(), 1u) << c.rotation;
        const auto& d = backend.draws[0];
        EXPECT_EQ(d.primitive, gx::QUADS);
        ASSERT_EQ(d.vertices.size(), 4u);
        // Pulled towards the camera by half its size; corners drawn 0, 1, 3, 2.
        const KedoVector3 q = p - KedoVector3(0.0f, 0.0f, 1.0f);
        // For rotation 0, q is (1, 2, 49): corner 0 is (3, 4, 49) with texture coordinate (1, 0),
        // and corner 3 is (-1, 0, 49) with (0, 1).
        const KedoVector3 corners[4] = {q + c.a + c.b, q - c.a + c.b, q + c.a - c.b, q - c.a - c.b};
        const float tex[4][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
        // Corner 2 is diagonally opposite corner 1, so drawing 0, 1, 2, 3 would cross the quad
        // over itself; 0, 1, 3, 2 walks round its outline.
        const int order[4] = {0, 1, 3, 2};
        for (int i = 0; i < 4; ++i) {
            ExpectAt(d.vertices[i], Rel(corners[order[i]]), kFixedTolerance, "corner");
            ExpectTex(d.vertices[i], tex[order[i]][0], tex[order[i]][1], "corner");
            ExpectColor(d.vertices[i], red, "corner");
        }
        // Render leaves the batch empty, so the next case starts with no vertices counted and no
        // record in the chain.
        EXPECT_EQ(cache->GetVertexCount(), 0);
        EXPECT_EQ(cache->GetFirst(), nullptr);
    }
}

TEST_F(ParticleBatchTest, FlatsChooseTheirPlaneAndAngleFromOneIndex) {
    const float s = 1.5f;
    // The expected values follow j = 3 * extra: whole multiples of 512 choose the plane and the
    // remainder is the table index. 3 * 200 = 600 = 512 + 88 gives plane 1 at index 88, and 3 *
    // 343 = 1,029 = 2 * 512 + 5 gives plane 2 at index 5.
    const float sn = KedoParticleCache::sSinRotation[88], cs = KedoParticleCache::sCosRotation[88];
    const float sn2 = KedoParticleCache::sSinRotation[5], cs2 = KedoParticleCache::sCosRotation[5];
    struct Case {
        int rotation;
        KedoVector3 a, b;
    } cases[] = {
        {0, {0, 0, s}, {s, 0, 0}},               // j = 0: the ground plane
        {200, {s * sn, 0, s * cs}, {0, s, 0}},   // j = 600: turned in X-Z, standing up
        {343, {s * cs2, s * sn2, 0}, {0, 0, s}}, // j = 1,029: in the X-Y plane
    };
    for (const Case& c : cases) {
        backend.draws.clear();
        const KedoVector3 p(-3.0f, 0.5f, 40.0f);
        cache->AddFlat(camera, p, green, s, 0.0f);
        cache->GetLast()->extra = uint16_t(c.rotation);
        cache->Render(camera);
        ASSERT_EQ(backend.draws.size(), 1u);
        const auto& v = backend.draws[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        // Flats stay at p itself, with no pull towards the camera. The second corner is +a -b
        // here, where a particle has -a +b, but corners 1 and 2 are still opposite each other, so
        // the order 0, 1, 3, 2 holds for both.
        const KedoVector3 corners[4] = {p + c.a + c.b, p + c.a - c.b, p - c.a + c.b, p - c.a - c.b};
        const int order[4] = {0, 1, 3, 2};
        for (int i = 0; i < 4; ++i) ExpectAt(v[i], Rel(corners[order[i]]), kFixedTolerance, "flat");
        ExpectColor(v[0], green, "flat");
    }
}

TEST_F(ParticleBatchTest, LaserIsEightVerticesInThreeQuadsWithCaps) {
    const KedoVector3 s(0.0f, 0.0f, 20.0f), e(10.0f, 0.0f, 20.0f);
    cache->AddLaserStart(camera, s, red, 1.0f, 0.0f);
    cache->AddLaserEnd(camera, e, blue, 2.0f, 0.0f);
    // The counter is static and keeps adding up over the tests, so only its growth is compared. A
    // laser counts once although it has two records.
    const int before = gcParticleCache::sRenderedParticles;
    cache->Render(camera);
    EXPECT_EQ(gcParticleCache::sRenderedParticles, before + 1);
    ASSERT_EQ(backend.draws.size(), 1u); // no particles: the ribbon list alone
    const auto& v = backend.draws[0].vertices;
    // Three quads of four drawn vertices; the edges at S and E each belong to two quads, which is
    // why 8 positions give 12 vertices.
    ASSERT_EQ(v.size(), 12u);
    // n = normalise(S x E) = +y; the start's cap runs back along -x, the end's beyond E.
    const KedoVector3 sideS(0, 1, 0), capS(1, 0, 0);
    const KedoVector3 sideE(0, 2, 0);
    // The cap is perpendicular to both the side and the line from the camera to E, not parallel to
    // the bolt. E x side is (-40, 0, 20), which normalised and scaled by -2 gives about (1.79, 0,
    // -0.89).
    const KedoVector3 capE = Normalize(CrossProduct(e, sideE)) * -2.0f;
    const KedoVector3 want[8] = {s - capS + sideS, s - capS - sideS, s + sideS,        s - sideS,
                                 e + sideE,        e - sideE,        e + capE + sideE, e + capE - sideE};
    // One u per edge: the start's cap takes the first quarter of the texture, the bolt the middle
    // half and the end's cap the last quarter. Vertex k belongs to edge k / 2, and k & 1 is its v,
    // so vertex 5 has u = 0.75 and v = 1.
    const float u[4] = {0.0f, 0.25f, 0.75f, 1.0f};
    const int order[12] = {0, 2, 3, 1, 2, 4, 5, 3, 4, 6, 7, 5};
    for (int i = 0; i < 12; ++i) {
        const int k = order[i];
        ExpectAt(v[i], want[k], 1e-4f, "laser");
        ExpectTex(v[i], u[k / 2], float(k & 1), "laser");
        // The whole bolt takes the colour of its end record; the red of the start is not used.
        ExpectColor(v[i], blue, "laser");
    }
}

TEST_F(ParticleBatchTest, RibbonsJoinEdgesAndBlendTheirColours) {
    // A streak along +x in front of the camera: every edge stands up along y.
    const KedoVector3 h(0, 0, 10), t1(4, 0, 10), t2(8, 0, 10);
    // The last two arguments are the half width at this edge and its texture coordinate along the
    // streak: the head reaches y = 1 and y = -1 with coordinate 0.5.
    cache->AddStreakHead(camera, h, red, 1.0f, 0.5f);
    cache->AddStreakTail(camera, t1, blue, 2.0f, 1.0f);
    cache->AddStreakTail(camera, t2, green, 0.5f, 0.25f);
    cache->Render(camera);
    ASSERT_EQ(backend.draws.size(), 1u);
    const auto& v = backend.draws[0].vertices;
    // Three edges make two quads. The edge at t1 closes the first and opens the second, so it is
    // drawn twice with the same position and colour, and the streak has no gap or colour step
    // there.
    ASSERT_EQ(v.size(), 8u);
    struct Want {
        KedoVector3 p;
        float t, v;
        KedoColor c;
    } want[8] = {
        {h + KedoVector3(0, 1, 0), 0.5f, 0, red},        {t1 + KedoVector3(0, 2, 0), 1.0f, 0, blue},
        {t1 - KedoVector3(0, 2, 0), 1.0f, 1, blue},      {h - KedoVector3(0, 1, 0), 0.5f, 1, red},
        {t1 + KedoVector3(0, 2, 0), 1.0f, 0, blue},      {t2 + KedoVector3(0, 0.5f, 0), 0.25f, 0, green},
        {t2 - KedoVector3(0, 0.5f, 0), 0.25f, 1, green}, {t1 - KedoVector3(0, 2, 0), 1.0f, 1, blue},
    };
    for (int i = 0; i < 8; ++i) {
        ExpectAt(v[i], want[i].p, 1e-4f, "ribbon");
        ExpectTex(v[i], want[i].t, want[i].v, "ribbon");
        ExpectColor(v[i], want[i].c, "ribbon");
    }
}

TEST_F(ParticleBatchTest, StreakPointingAtTheCameraTakesTheUpVector) {
    // Head and tail lie on one line through the camera, so the cross product that normally gives
    // the side is zero and has no direction. The camera's up vector takes its place, scaled by the
    // half width: y = 1.5 and -1.5.
    cache->AddStreakHead(camera, KedoVector3(0, 0, 10), red, 1.5f, 0.0f);
    cache->AddStreakTail(camera, KedoVector3(0, 0, 20), red, 1.5f, 0.0f);
    cache->Render(camera);
    ASSERT_EQ(backend.draws.size(), 1u);
    const auto& v = backend.draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    ExpectAt(v[0], KedoVector3(0, 1.5f, 10), 1e-5f, "head +side");
    ExpectAt(v[3], KedoVector3(0, -1.5f, 10), 1e-5f, "head -side");
    ExpectAt(v[1], KedoVector3(0, 1.5f, 20), 1e-5f, "tail +side");
    // Normalising the zero vector would give NaN, which this catches on every vertex.
    for (const auto& x : v) EXPECT_TRUE(std::isfinite(x.position[0]) && std::isfinite(x.position[1]));
}

TEST_F(ParticleBatchTest, NothingToJoinOrToDrawMakesNoGeometry) {
    // An empty cache draws nothing and stays empty.
    cache->Render(camera);
    EXPECT_TRUE(backend.draws.empty());
    EXPECT_EQ(cache->GetFirst(), nullptr);
    // A laser start with no end draws nothing, and the batch is emptied all the same.
    cache->AddLaserStart(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    cache->Render(camera);
    EXPECT_TRUE(backend.draws.empty());
    EXPECT_EQ(cache->GetFirst(), nullptr);
    // A tail with no edge before it (first in the batch, or after a particle) joins nothing.
    cache->AddStreakTail(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    // The particle between the two tails breaks the streak, so the second tail has no edge to join
    // to even though another tail was added earlier.
    cache->AddParticle(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    cache->AddStreakTail(camera, KedoVector3(1, 0, 10), red, 1.0f, 0.0f);
    cache->Render(camera);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].vertices.size(), 4u); // the particle alone
}

TEST_F(ParticleBatchTest, StreamsOfAMixedBatchAreIndexedOncePerAttribute) {
    cache->AddParticle(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    cache->AddStreakHead(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    cache->AddStreakTail(camera, KedoVector3(1, 0, 10), blue, 1.0f, 0.0f);
    cache->AddFlat(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    cache->AddLaserStart(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    cache->AddLaserEnd(camera, KedoVector3(1, 0, 10), red, 1.0f, 0.0f);

    int ribbonVertices = 0, ribbonIndices = 0;
    gcParticleCache::CountRibbons(cache->GetFirst(), cache->GetLast(), ribbonVertices, ribbonIndices);
    // The streak has two edges of 2 vertices and the laser 8 vertices: 4 + 8 = 12.
    EXPECT_EQ(ribbonVertices, 12);
    // One streak quad and three laser quads, with four indices each: 4 + 12 = 16.
    EXPECT_EQ(ribbonIndices, 16);
    EXPECT_EQ(cache->GetIndexCount() - ribbonIndices, 8); // two quads of four
    EXPECT_EQ(cache->GetVertexCount(), 8 + ribbonVertices);

    // Texture coordinates need one entry per vertex, 8 + 12 = 20. Colours get the same room,
    // though far fewer are written because the vertices of one record share theirs.
    std::vector<int16_t> quadPos(3 * 8), tex(2 * 20);
    std::vector<float> ribbonPos(3 * 12);
    std::vector<KedoColor> colors(20);
    std::vector<uint16_t> quadIdx(3 * 8), ribbonIdx(3 * 16);
    gcParticleStreams s;
    s.quadPositions = quadPos.data();
    s.ribbonPositions = ribbonPos.data();
    s.colors = colors.data();
    s.texCoords = tex.data();
    for (int a = 0; a < 3; ++a) {
        // Position, colour and texture-coordinate indices are three separate runs cut from one
        // vector, 8 entries apart for quads and 16 for ribbons.
        s.quadIndex[a] = quadIdx.data() + 8 * a;
        s.ribbonIndex[a] = ribbonIdx.data() + 16 * a;
    }
    s.quadPositionCapacity = s.quadIndexCapacity = 8;
    s.ribbonPositionCapacity = 12;
    s.ribbonIndexCapacity = 16;
    s.colorCapacity = s.texCoordCapacity = 20;
    gcParticleCache::BuildStreams(cache->GetFirst(), cache->GetLast(), gcParticleCache::MakeView(camera), s);
    EXPECT_EQ(s.quadPositionCount, 8);
    EXPECT_EQ(s.quadIndexCount, 8);
    EXPECT_EQ(s.ribbonPositionCount, 12);
    EXPECT_EQ(s.ribbonIndexCount, 16);
    // One colour per particle, flat, streak edge and laser.
    EXPECT_EQ(s.colorCount, 5);
    EXPECT_EQ(s.texCoordCount, 20);
    EXPECT_EQ(s.rendered, 3); // the tail, the flat and the laser end
    for (int i = 0; i < s.quadIndexCount; ++i) {
        // An index equal to the count would address an element that the builder never wrote, so
        // the comparison is strict.
        EXPECT_LT(s.quadIndex[0][i], s.quadPositionCount);
        EXPECT_LT(s.quadIndex[1][i], s.colorCount);
        EXPECT_LT(s.quadIndex[2][i], s.texCoordCount);
    }
    for (int i = 0; i < s.ribbonIndexCount; ++i) {
        EXPECT_LT(s.ribbonIndex[0][i], s.ribbonPositionCount);
        EXPECT_LT(s.ribbonIndex[1][i], s.colorCount);
        EXPECT_LT(s.ribbonIndex[2][i], s.texCoordCount);
    }

    // Too little room: the builder stops short instead of writing past the arrays.
    s.quadPositionCapacity = s.quadIndexCapacity = 4;
    // Room for a single edge: the streak head fits, while its tail and the laser do not. The 4
    // quad positions above likewise hold the particle but not the flat.
    s.ribbonPositionCapacity = 2;
    s.ribbonIndexCapacity = 0;
    // The struct still holds the counts of the first build; the smaller results show that the
    // builder starts its counts again from zero.
    gcParticleCache::BuildStreams(cache->GetFirst(), cache->GetLast(), gcParticleCache::MakeView(camera), s);
    EXPECT_EQ(s.quadPositionCount, 4);
    EXPECT_EQ(s.ribbonPositionCount, 2);
    EXPECT_EQ(s.ribbonIndexCount, 0);
}

TEST_F(ParticleBatchTest, RenderAllDrawsEveryCacheAndDistortionShimmers) {
    KedoParticleCache* heat = KedoParticleCache::GetCache(&video, "heat", KEDO_BLEND_DISTORTION);
    heat->AddParticle(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    heat->AddParticle(camera, KedoVector3(1, 0, 10), red, 1.0f, 0.0f);
    heat->AddStreakHead(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    heat->AddStreakTail(camera, KedoVector3(1, 0, 10), red, 1.0f, 0.0f);
    cache->AddParticle(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    // Only the distortion cache is drawn in this pass: one draw for its two particles and one for
    // its streak. The record waiting in the other cache must stay where it is.
    KedoParticleCache::RenderAllDistortion(camera);
    ASSERT_EQ(backend.draws.size(), 2u);
    // Quad vertices cycle through the first three screen projections, ribbon vertices use the
    // ribbon set.
    const auto& quads = backend.draws[0].vertices;
    ASSERT_EQ(quads.size(), 8u);
    // The projection changes with each vertex, not with each quad: indices 30, 33, 36, then 30
    // again for the fourth corner.
    for (size_t i = 0; i < quads.size(); ++i) EXPECT_EQ(quads[i].texMtxIndex[1], 30 + 3 * (i % 3)) << i;
    for (const auto& v : backend.draws[1].vertices) {
        EXPECT_GE(v.texMtxIndex[1], 42);
        EXPECT_LE(v.texMtxIndex[1], 51);
    }
    EXPECT_EQ(heat->GetFirst(), nullptr);
    EXPECT_NE(cache->GetFirst(), nullptr); // the normal pass comes later
    backend.draws.clear();
    KedoParticleCache::RenderAll(camera);
    // The heat cache was emptied by the distortion pass, so the normal pass has only the spark
    // particle left to draw.
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(KedoParticleCache::sFreeIndex, 0);
    // TearDown releases only the fixture's own cache.
    heat->Release();
}

TEST_F(ParticleBatchTest, WithoutDrawingEveryCacheEmptiesUndrawn) {
    {
        // Drawing is off just for this block; the draw after the closing brace shows that it comes
        // back when the object is destroyed.
        DrawingOff off;
        cache->AddParticle(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
        KedoParticleCache::RenderAll(camera);
        EXPECT_TRUE(backend.draws.empty());
        EXPECT_EQ(cache->GetFirst(), nullptr);
        EXPECT_EQ(KedoParticleCache::sFreeIndex, 0);
    }
    cache->AddParticle(camera, KedoVector3(0, 0, 10), red, 1.0f, 0.0f);
    KedoParticleCache::RenderAll(camera);
    EXPECT_EQ(backend.draws.size(), 1u);
}

// The batch drawn through the offscreen OpenGL context: the quads (stored relative to the view-box
// centre) and the ribbons (in world space) land where the camera sees their records.
class ParticlePictureTest : public host::gx::gltest::GLPixelTest {
protected:
    void SetUp() override {
        GLPixelTest::SetUp();
        // A skipped base set-up leaves camera and cache null, so TearDown makes the same check
        // before it uses them.
        if (IsSkipped()) return;
        KedoStartup::InitEngine();
        gcResetRenderStates();
        gcLight::ResetForTests();
        camera = new (false) gcCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f);
        camera->UpdatePosition(0.0f);
        camera->SetViewport(0, 0, 639, 479);
        camera->SetViewMatrix();
        KedoParticleCache::RenderAll(camera);
        cache = KedoParticleCache::GetCache(&video, "spark", KEDO_BLEND_ALPHA);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        KedoParticleCache::RenderAll(camera);
        cache->Release();
        camera->Release();
    }
    struct SpanOf {
        // Inclusive pixel numbers, so the middle of a span is half the sum of the two.
        int first, last;
    };
    // The column or row span (first, last) of pixels of one colour along a line; -1 when none.
    SpanOf Span(bool row, int fixed, int from, int to, uint8_t r, uint8_t g, uint8_t b) {
        int first = -1, last = -1;
        for (int i = from; i < to; ++i) {
            const uint32_t c = row ? Peek(uint16_t(i), uint16_t(fixed)) : Peek(uint16_t(fixed), uint16_t(i));
            // Colours must match exactly, and gaps inside the span go unnoticed: only the first
            // and the last hit are kept.
            if (host::gx::gltest::R(c) == r && host::gx::gltest::G(c) == g && host::gx::gltest::B(c) == b) {
                if (first < 0) first = i;
                last = i;
            }
        }
        return {first, last};
    }

    gcBatchVideo video;
    gcCamera* camera = nullptr;
    KedoParticleCache* cache = nullptr;
};

TEST_F(ParticlePictureTest, QuadsAndRibbonsLandWhereTheCameraSeesThem) {
    cache->AddParticle(camera, KedoVector3(0.0f, 0.0f, 10.0f), KedoColor{255, 0, 0, 255}, 1.0f, 0.0f);
    cache->AddParticle(camera, KedoVector3(3.0f, 0.0f, 10.0f), KedoColor{0, 255, 0, 255}, 0.5f, 0.0f);
    cache->AddLaserStart(camera, KedoVector3(-2.0f, 2.0f, 10.0f), KedoColor{0, 0, 255, 255}, 0.2f, 0.0f);
    cache->AddLaserEnd(camera, KedoVector3(2.0f, 2.0f, 10.0f), KedoColor{0, 0, 255, 255}, 0.2f, 0.0f);
    cache->Render(camera);
    // The red square sits on the centre of the 640 x 448 frame, symmetric about it.
    const auto redRow = Span(true, 224, 0, 640, 255, 0, 0);
    // Without this check a missing square would go on into the arithmetic below as the span -1 to
    // -1.
    ASSERT_GE(redRow.first, 0);
    // Columns run from 0 to 639, so the centre is 319.5; rows run from 0 to 447, which makes it
    // 223.5 below.
    EXPECT_NEAR(0.5f * float(redRow.first + redRow.last), 319.5f, 1.5f);
    const auto redColumn = Span(false, 320, 0, 448, 255, 0, 0);
    ASSERT_GE(redColumn.first, 0);
    EXPECT_NEAR(0.5f * float(redColumn.first + redColumn.last), 223.5f, 1.5f);
    // The green one lies on the camera's right, the blue bolt above the centre; nothing at the edge.
    const auto greenRow = Span(true, 224, 0, 640, 0, 255, 0);
    ASSERT_GE(greenRow.first, 0);
    EXPECT_GT(greenRow.first, redRow.last);
    const auto blueColumn = Span(false, 320, 0, 448, 0, 0, 255);
    ASSERT_GE(blueColumn.first, 0);
    // Row numbers grow downwards, so the bolt at y = 2 ends at a smaller row than the one where
    // the red square begins.
    EXPECT_LT(blueColumn.last, redColumn.first);
    // The mask drops the top byte, so only the three colour channels have to be black.
    EXPECT_EQ(Peek(5, 5) & 0xFFFFFFu, 0u);
}

} // namespace
