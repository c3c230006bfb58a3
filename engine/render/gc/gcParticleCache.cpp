/*
 * Turns a linked run of particle records into indexed quads on the processor and draws them in at
 * most two batches. Render measures the run, allocates buffers to match, has BuildStreams fill
 * them through Writer, and passes the result to Draw. Camera-facing and flat quads use 16-bit
 * positions relative to the centre of the camera's box, while streaks and lasers use float world
 * positions; colours and texture coordinates are shared between the two. The counts made before
 * allocation must stay in step with what BuildStreams writes. The distortion jitter is file-level
 * state shared by all caches.
 */
#include "engine/render/gc/gcParticleCache.h"

#include <cmath>

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoStack.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcRenderState.h"
#include "host/gx/GX.h"
#include "host/mtx/MTX.h"
#include "host/os/OS.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

constexpr uint32_t kRenderStateParticles = 37;
constexpr unsigned int kMaterialFlags = 0x110;

// Cross products shorter than this count as the null vector: the directions are parallel.
constexpr float kNullLengthSq = 1e-12f;

// The distortion's jitter comes from a generator of its own: drawing from the simulation's
// generator while rendering would change the game's random stream with the frame rate.
uint32_t sJitterSeed = 0x2545F491u;
// The shift keeps the upper 24 bits, which a float holds exactly, so the result runs from 0 up to
// 16777215 / 16777216 and never reaches 1. Draw relies on that when it multiplies by 4 to choose a
// matrix.
float JitterRandom() {
    sJitterSeed = sJitterSeed * 1664525u + 1013904223u;
    return float(sJitterSeed >> 8) * (1.0f / 16777216.0f);
}
float sJitter[4] = {};
// This start value makes the first distortion draw see a changed clock and fill sJitter, which is
// all zero until then.
uint32_t sJitterTime = 0xFFFFFFFFu;

// Float to 16-bit fixed point with `frac` fraction bits: rounded to nearest (ties to even) and
// saturated, as the hardware quantiser does; NaN gives 0. Inline, as it runs for every component.
inline int16_t Fixed16(float value, float scale) {
    float v = value * scale;
    // NaN must be caught before the clamps: it fails both comparisons and would reach the integer
    // conversion, where the result is undefined.
    if (v != v) return 0;
    if (v < -32768.0f) v = -32768.0f;
    if (v > 32767.0f) v = 32767.0f;
    // Adding and taking away 1.5 x 2^23 leaves the value rounded to a whole number.
    constexpr float kRound = 12582912.0f;
    // Floats between 2^23 and 2^24 are whole numbers, so the addition does the rounding: 2.5
    // becomes 12582914 and then 2, while 3.5 gives 4. The compiler must not be allowed to simplify
    // the pair of operations away.
    v = (v + kRound) - kRound;
    return static_cast<int16_t>(v);
}
constexpr float kPositionScale = float(1 << gcParticleStreams::kPositionFrac);
constexpr float kTexCoordScale = float(1 << gcParticleStreams::kTexCoordFrac);

// Gives the offset from a ribbon's middle line to its edge: perpendicular to both the line of
// sight and the ribbon's direction, and `width` long. A cross product of length 20 with a width of
// 3 is scaled by 3 / 20. The fallback is multiplied by the width alone, so it must be a unit
// vector.
KedoVector3 Side(const KedoVector3& toPoint, const KedoVector3& direction, const KedoVector3& fallback,
                 float width) {
    const KedoVector3 c = CrossProduct(toPoint, direction);
    const float lengthSq = DotProduct(c, c);
    // Written as a negated comparison so that a NaN length also takes the fallback; `lengthSq <=
    // kNullLengthSq` would let it through to the division.
    if (!(lengthSq > kNullLengthSq)) return fallback * width;
    return c * (width / std::sqrt(lengthSq));
}

KedoVector3 UnitOr(const KedoVector3& v, const KedoVector3& fallback) {
    const float lengthSq = DotProduct(v, v);
    if (!(lengthSq > kNullLengthSq)) return fallback;
    return v * (1.0f / std::sqrt(lengthSq));
}

// Writes the streams, never past a capacity.
class Writer {
public:
    explicit Writer(gcParticleStreams& s) : s_(s) {}

    // The other methods write without checking, so a caller asks here first for everything a
    // record needs. A record that does not fit is then left out whole, and no quad is left with
    // some of its vertices missing.
    bool Fits(int quadPos, int ribbonPos, int colors, int tex, int quadIdx, int ribbonIdx) const {
        return s_.quadPositionCount + quadPos <= s_.quadPositionCapacity &&
               s_.ribbonPositionCount + ribbonPos <= s_.ribbonPositionCapacity &&
               s_.colorCount + colors <= s_.colorCapacity && s_.texCoordCount + tex <= s_.texCoordCapacity &&
               s_.quadIndexCount + quadIdx <= s_.quadIndexCapacity &&
               s_.ribbonIndexCount + ribbonIdx <= s_.ribbonIndexCapacity;
    }
    // Returns the index of the entry just written, as the other vertex methods do; callers keep it
    // for the index lists. `p` must already be relative to the view's centre, because values
    // beyond the 16-bit range saturate.
    int QuadPosition(const KedoVector3& p) {
        int16_t* o = s_.quadPositions + 3 * s_.quadPositionCount;
        o[0] = Fixed16(p.x, kPositionScale);
        o[1] = Fixed16(p.y, kPositionScale);
        o[2] = Fixed16(p.z, kPositionScale);
        return s_.quadPositionCount++;
    }
    int RibbonPosition(const KedoVector3& p) {
        float* o = s_.ribbonPositions + 3 * s_.ribbonPositionCount;
        o[0] = p.x;
        o[1] = p.y;
        o[2] = p.z;
        return s_.ribbonPositionCount++;
    }
    int Color(const KedoColor& c) {
        s_.colors[s_.colorCount] = c;
        return s_.colorCount++;
    }
    int TexCoord(float u, float v) {
        int16_t* o = s_.texCoords + 2 * s_.texCoordCount;
        o[0] = Fixed16(u, kTexCoordScale);
        o[1] = Fixed16(v, kTexCoordScale);
        return s_.texCoordCount++;
    }
    // The three lists run in parallel: entry i of each describes the same drawn vertex. Indices
    // are cut to 16 bits, so no stream may grow beyond 65536 entries.
    void QuadIndex(int pos, int color, int tex) {
        const int i = s_.quadIndexCount++;
        s_.quadIndex[0][i] = uint16_t(pos);
        s_.quadIndex[1][i] = uint16_t(color);
        s_.quadIndex[2][i] = uint16_t(tex);
    }
    void RibbonIndex(int pos, int color, int tex) {
        const int i = s_.ribbonIndexCount++;
        s_.ribbonIndex[0][i] = uint16_t(pos);
        s_.ribbonIndex[1][i] = uint16_t(color);
        s_.ribbonIndex[2][i] = uint16_t(tex);
    }

private:
    gcParticleStreams& s_;
};

// A camera-facing or flat quad: corners 0..3 with texture coordinates (1,0), (0,0), (1,1), (0,1),
// drawn in the order 0, 1, 3, 2.
void PutQuad(Writer& w, const KedoVector3 corners[4], const KedoColor& color) {
    static constexpr float kTex[4][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    // Corners 1 and 2 are diagonal to each other, so drawing 0, 1, 2, 3 would cross the quad over
    // itself; this order walks round its outline.
    static constexpr int kOrder[4] = {0, 1, 3, 2};
    int pos[4], tex[4];
    for (int i = 0; i < 4; ++i) {
        pos[i] = w.QuadPosition(corners[i]);
        tex[i] = w.TexCoord(kTex[i][0], kTex[i][1]);
    }
    const int col = w.Color(color);
    for (int k : kOrder) w.QuadIndex(pos[k], col, tex[k]);
}

// The last ribbon edge written: its +side and -side vertices, colour and texture coordinates.
struct Edge {
    int pos = -1;
    int color = -1;
    int tex = -1;
};

// Writes two positions, two texture coordinates and one colour, which the caller must have
// reserved with Fits. Only the +side indices are returned: the -side vertex always follows
// directly, at `pos + 1` and `tex + 1`.
Edge PutEdge(Writer& w, const KedoVector3& p, const KedoVector3& side, const KedoColor& color, float t) {
    Edge e;
    e.pos = w.RibbonPosition(p + side);
    w.RibbonPosition(p - side);
    e.tex = w.TexCoord(t, 0.0f);
    w.TexCoord(t, 1.0f);
    e.color = w.Color(color);
    return e;
}

// Camera projection onto texture space for the distortion: s, t in 0..1 across the screen, the
// image scaled by `zoom` about the centre.
void ScreenTextureMatrix(const mtx::Mtx44& p, float zoom, const mtx::Mtx posMtx, mtx::Mtx out) {
    mtx::Mtx proj;
    for (int c = 0; c < 4; ++c) {
        // The third row is the clip-space w that the hardware divides by, so s = 0.5 * zoom * x /
        // w + 0.5. With a zoom of 1, x = -w gives 0 and x = w gives 1. The second row is negated
        // because t grows downwards while clip-space y grows upwards.
        proj[0][c] = 0.5f * zoom * p[0][c] + 0.5f * p[3][c];
        proj[1][c] = -0.5f * zoom * p[1][c] + 0.5f * p[3][c];
        proj[2][c] = p[3][c];
    }
    mtx::Concat(proj, posMtx, out);
}

} // namespace

gcParticleCache::gcParticleCache(KedoVideo* video, const char* texture, KedoRenderBlendMode mode)
    : KedoParticleCache(video, texture, mode) {}

gcParticleView gcParticleCache::MakeView(const KedoCamera* camera) {
    gcParticleView v;
    const KedoVector3& lo = camera->GetBoxMin();
    const KedoVector3& hi = camera->GetBoxMax();
    // The middle of the camera's box, such as 20 on an axis that runs from 10 to 30. Quad
    // positions are stored relative to it, which keeps them small enough for 16-bit fixed point;
    // Draw adds it back through the position matrix.
    v.centre = hi - (hi - lo) * 0.5f;
    const KedoMatrix m(camera->GetRotation(), camera->GetPosition());
    v.right = m.right;
    v.up = m.up;
    v.forward = m.front;
    v.position = camera->GetPosition();
    return v;
}

// Gives the most ribbon data BuildStreams can write for the run, and must change whenever that
// does. A streak of one head and three tails counts 8 vertices and 12 indices; a laser counts 8
// vertices and 12 indices for its three quads. A tail that joins nothing writes no indices, so the
// count may be too high but not too low.
void gcParticleCache::CountRibbons(const ParticleInfo* first, const ParticleInfo* last, int& vertices,
                                   int& indices) {
    vertices = indices = 0;
    if (!first || !last) return;
    for (const ParticleInfo* r = first;; r = &sInfoArray[r->next]) {
        switch (r->type) {
        case ParticleInfo::kStreakHead:
            vertices += 2;
            break;
        case ParticleInfo::kStreakTail:
            vertices += 2;
            indices += 4;
            break;
        case ParticleInfo::kLaserEnd:
            vertices += 8;
            indices += 12;
            break;
        default:
            break;
        }
        // `next` is tested before it is followed, so a link outside the pool ends the run even
        // when `last` has not been met.
        if (r == last || r->next >= uint32_t(kPoolSize)) break;
    }
}

void gcParticleCache::BuildStreams(const ParticleInfo* first, const ParticleInfo* last,
                                   const gcParticleView& view, gcParticleStreams& out) {
    // Only the counts are reset. The buffers and capacities must have been set by the caller.
    out.quadPositionCount = out.ribbonPositionCount = out.colorCount = out.texCoordCount = 0;
    out.quadIndexCount = out.ribbonIndexCount = out.rendered = 0;
    if (!first || !last) return;
    Writer w(out);
    const ParticleInfo* prev = nullptr;
    Edge edge; // valid while the previous record was a streak head or tail
    for (const ParticleInfo* r = first;; prev = r, r = &sInfoArray[r->next]) {
        const bool more = r != last && r->next < uint32_t(kPoolSize);
        const ParticleInfo* next = more ? &sInfoArray[r->next] : nullptr;
        const KedoVector3& p = r->position;
        const float s = r->size;
        // Starts out empty and replaces `edge` after every record. Any record that is not a
        // streak, or a streak record that did not fit, therefore breaks the ribbon, and the next
        // tail starts a new one.
        Edge nextEdge;
        switch (r->type) {
        case ParticleInfo::kParticle: {
            if (!w.Fits(4, 0, 1, 4, 4, 0)) break;
            // The quad is moved against the view's forward direction by half its size, then made
            // relative to the centre for 16-bit storage.
            const KedoVector3 pc = p - view.forward * (0.5f * s) - view.centre;
            // The mask keeps the table index in range, which works only while kRotationSteps is a
            // power of two.
            const int k = r->extra & (kRotationSteps - 1);
            KedoVector3 a, b;
            if (k == 0) {
                // `a` and `b` reach from the middle to the edges, so the quad is 2 * s on each
                // side. Step 0 skips the table lookups.
                a = view.right * s;
                b = view.up * s;
            } else {
                const float c = s * sCosRotation[k], sn = s * sSinRotation[k];
                a = view.right * c + view.up * sn;
                b = view.up * c - view.right * sn;
            }
            const KedoVector3 corners[4] = {pc + a + b, pc - a + b, pc + a - b, pc - a - b};
            PutQuad(w, corners, r->color);
            break;
        }
        case ParticleInfo::kFlat: {
            if (!w.Fits(4, 0, 1, 4, 4, 0)) break;
            // One number selects both a plane and an angle. Tripled, it falls into one of three
            // ranges of 512, for quads turned about the x, y or z axis, and the rest is the angle.
            // A masked value of 200 gives j = 600: the y axis, at table step 88.
            const int j = 3 * (r->extra & (kRotationSteps - 1));
            KedoVector3 a, b;
            if (j < 512) {
                a = KedoVector3(0.0f, s * sSinRotation[j], s * sCosRotation[j]);
                b = KedoVector3(s, 0.0f, 0.0f);
            } else if (j < 1024) {
                a = KedoVector3(s * sSinRotation[j - 512], 0.0f, s * sCosRotation[j - 512]);
                b = KedoVector3(0.0f, s, 0.0f);
            } else {
                a = KedoVector3(s * sCosRotation[j - 1024], s * sSinRotation[j - 1024], 0.0f);
                b = KedoVector3(0.0f, 0.0f, s);
            }
            const KedoVector3 pc = p - view.centre;
            const KedoVector3 corners[4] = {pc + a + b, pc + a - b, pc - a + b, pc - a - b};
            PutQuad(w, corners, r->color);
            ++out.rendered;
            break;
        }
        case ParticleInfo::kStreakHead: {
            if (!w.Fits(0, 2, 1, 2, 0, 0)) break;
            // A head has only the next record to take its direction from. With none, the zero
            // vector makes Side fall back to the view's up direction.
            const KedoVector3 d = next ? next->position - p : KedoVector3(0.0f, 0.0f, 0.0f);
            const KedoVector3 side = Side(p - view.position, d, view.up, s);
            // The texture coordinate along the ribbon grows with `extra`: 500 gives 1.0, one full
            // length of the texture.
            nextEdge = PutEdge(w, p, side, r->color, 0.002f * float(r->extra));
            break;
        }
        case ParticleInfo::kStreakTail: {
            // A tail that follows no streak edge has nothing to join: it starts a new ribbon.
            const bool joins = edge.pos >= 0;
            if (!w.Fits(0, 2, 1, 2, 0, joins ? 4 : 0)) break;
            // The direction runs from the previous record to the next tail, so an edge in the
            // middle of a streak is set between its two segments and the ribbon bends evenly. On
            // the last tail it runs from the previous record to the tail itself.
            const KedoVector3 q = next && next->type == ParticleInfo::kStreakTail ? next->position : p;
            const KedoVector3 d = q - (prev ? prev->position : p);
            const KedoVector3 side = Side(p - view.position, d, view.up, s);
            nextEdge = PutEdge(w, p, side, r->color, 0.002f * float(r->extra));
            if (joins) {
                // Goes round the segment: old +side, new +side, new -side, old -side. Neighbouring
                // segments share the vertices of their common edge, so a tail adds only two.
                w.RibbonIndex(edge.pos, edge.color, edge.tex);
                w.RibbonIndex(nextEdge.pos, nextEdge.color, nextEdge.tex);
                w.RibbonIndex(nextEdge.pos + 1, nextEdge.color, nextEdge.tex + 1);
                w.RibbonIndex(edge.pos + 1, edge.color, edge.tex + 1);
            }
            ++out.rendered;
            break;
        }
        case ParticleInfo::kLaserEnd: {
            // A laser is drawn from two consecutive records: `prev` supplies the start point and
            // its width, this one the end point, its width and the colour.
            if (!prev || !w.Fits(0, 8, 1, 8, 0, 12)) break;
            const KedoVector3& e = p;
            const KedoVector3& st = prev->position;
            const KedoVector3 toS = st - view.position, toE = e - view.position;
            // The normal of the plane through the eye and both ends, so the beam shows its full
            // width to the viewer. When the beam points straight at the eye there is no such
            // plane, and the view's right axis stands in.
            const KedoVector3 n = UnitOr(CrossProduct(toS, toE), -view.right);
            const float ws = prev->size, we = s;
            const KedoVector3 sideS = n * ws;
            // The cap vectors lie across the line of sight and point from start to end, each as
            // long as the width at its end. Subtracting one at the start and adding the other at
            // the end extends the beam past both points.
            const KedoVector3 capS = UnitOr(CrossProduct(toS, sideS), KedoVector3(0, 0, 0)) * -ws;
            const KedoVector3 sideE = n * we;
            const KedoVector3 capE = UnitOr(CrossProduct(toE, sideE), KedoVector3(0, 0, 0)) * -we;
            const KedoVector3 v[8] = {st - capS + sideS, st - capS - sideS, st + sideS,
                                      st - sideS,        e + sideE,         e - sideE,
                                      e + capE + sideE,  e + capE - sideE};
            // One value for each pair of vertices: the caps take the outer quarters of the texture
            // and the beam stretches the middle half between them.
            static constexpr float kU[4] = {0.0f, 0.25f, 0.75f, 1.0f};
            int pos0 = -1, tex0 = -1;
            for (int i = 0; i < 8; ++i) {
                const int pi = w.RibbonPosition(v[i]);
                const int ti = w.TexCoord(kU[i / 2], float(i & 1));
                if (i == 0) pos0 = pi, tex0 = ti;
            }
            const int col = w.Color(r->color);
            for (int m = 0; m < 6; m += 2) {
                // Pairs m and m + 2 bound each quad, giving the vertices 0, 2, 3, 1, then 2, 4, 5,
                // 3, then 4, 6, 7, 5.
                for (int k : {m, m + 2, m + 3, m + 1}) w.RibbonIndex(pos0 + k, col, tex0 + k);
            }
            ++out.rendered;
            break;
        }
        default:
            break; // laser starts are drawn with their end
        }
        edge = nextEdge;
        if (!more) break;
    }
}

void gcParticleCache::Render(KedoCamera* camera) {
    const int vertexCount = GetVertexCount();
    // With nothing to draw, the base class's Render is still called, as it is at the end of the
    // full path.
    if (vertexCount <= 0 || !camera || !GetFirst() || !KedoVideo::Drawing()) {
        KedoParticleCache::Render(camera);
        return;
    }
    int ribbonVertices = 0, ribbonIndices = 0, quadRecords = 0;
    CountRibbons(GetFirst(), GetLast(), ribbonVertices, ribbonIndices);
    for (const ParticleInfo* r = GetFirst();; r = &sInfoArray[r->next]) {
        if (r->type == ParticleInfo::kParticle || r->type == ParticleInfo::kFlat) ++quadRecords;
        if (r == GetLast() || r->next >= uint32_t(kPoolSize)) break;
    }
    const int quadVertices = 4 * quadRecords;
    // One colour and one texture coordinate are allowed for each vertex. Ten quads with a streak
    // of one head and three tails make 40 + 8 = 48 entries; colours need fewer, since a quad or a
    // ribbon edge uses just one.
    const int attributeEntries = quadVertices + ribbonVertices;

    // Vertex data in per-frame graphics memory; the index lists are scratch.
    gcBuffer* quadPos = new gcBuffer(1, uint32_t(quadVertices * 6 + 32));
    gcBuffer* colors = new gcBuffer(1, uint32_t(attributeEntries * 4 + 32));
    gcBuffer* tex = new gcBuffer(1, uint32_t(attributeEntries * 4 + 32));
    gcBuffer* ribbonPos = new gcBuffer(1, uint32_t(ribbonVertices * 12 + 32));
    {
        // Holds the position, colour and texture coordinate indices one after another, so 40
        // vertices put the lists at 0, 40 and 80. The extra entry keeps the request above zero
        // when the run has no quads.
        KedoStack<uint16_t> quadIdx(3 * quadVertices + 1);
        KedoStack<uint16_t> ribbonIdx(3 * ribbonIndices + 1);
        // If any one of the four buffers has no memory, nothing is drawn this time, but the
        // releases and the base class's Render below still run.
        if (quadPos->GetBuffer() && colors->GetBuffer() && tex->GetBuffer() && ribbonPos->GetBuffer()) {
            gcParticleStreams s;
            s.quadPositions = static_cast<int16_t*>(quadPos->GetBuffer());
            s.ribbonPositions = static_cast<float*>(ribbonPos->GetBuffer());
            s.colors = static_cast<KedoColor*>(colors->GetBuffer());
            s.texCoords = static_cast<int16_t*>(tex->GetBuffer());
            for (int a = 0; a < 3; ++a) {
                s.quadIndex[a] = quadIdx.Get() + a * quadVertices;
                s.ribbonIndex[a] = ribbonIdx.Get() + a * ribbonIndices;
            }
            s.quadPositionCapacity = quadVertices;
            s.ribbonPositionCapacity = ribbonVertices;
            s.colorCapacity = s.texCoordCapacity = attributeEntries;
            s.quadIndexCapacity = quadVertices;
            s.ribbonIndexCapacity = ribbonIndices;
            const gcParticleView view = MakeView(camera);
            BuildStreams(GetFirst(), GetLast(), view, s);
            Draw(static_cast<gcCamera*>(camera), view, s);
            sRenderedParticles += s.rendered;
        } else {
            host::os::Report("gcParticleCache: no vertex memory for %d vertices\n", attributeEntries);
        }
    }
    ribbonPos->Release();
    tex->Release();
    colors->Release();
    quadPos->Release();
    KedoParticleCache::Render(camera);
}

void gcParticleCache::Draw(gcCamera* camera, const gcParticleView& view, const gcParticleStreams& s) {
    // Position matrix 0 takes quad positions relative to the centre, 3 world positions.
    mtx::Mtx viewMtx, centre, posMtx0;
    gcBuildViewMatrix(camera, viewMtx);
    mtx::Trans(centre, view.centre.x, view.centre.y, view.centre.z);
    // The translation is applied before the view, which undoes the subtraction made in
    // BuildStreams: with the centre at x = 100, a stored 3 is drawn at x = 103.
    mtx::Concat(viewMtx, centre, posMtx0);
    if (camera->GetProjectionState() != gcCamera::kProjectionPerspective) camera->SetProjectionMatrix();
    gx::LoadPosMtxImm(posMtx0, gx::PNMTX0);
    gx::LoadPosMtxImm(viewMtx, gx::PNMTX1);
    gx::SetCurrentMtx(gx::PNMTX0);

    // The material goes first because the colour channel, texture generators and stage count set
    // below must replace its choices, and the last two are worked out from g_stageManager.
    camera->SetKedoMaterial(GetMaterial(), kMaterialFlags);
    SetRenderState(kRenderStateParticles, 1);

    const int bytesQuadPos = s.quadPositionCount * 6, bytesRibbon = s.ribbonPositionCount * 12;
    // The graphics processor fetches indexed attributes from main memory and does not see the
    // processor's data cache, so the streams must be written back before the draw. The index lists
    // need no flush, as they are sent by value.
    host::os::DCFlushRange(s.quadPositions, uint32_t(bytesQuadPos));
    host::os::DCFlushRange(s.ribbonPositions, uint32_t(bytesRibbon));
    host::os::DCFlushRange(s.colors, uint32_t(s.colorCount * 4));
    host::os::DCFlushRange(s.texCoords, uint32_t(s.texCoordCount * 4));

    const bool distortion = GetBlendMode() == KEDO_BLEND_DISTORTION;
    gx::ClearVtxDesc();
    // The matrix index comes first in a vertex, ahead of the position, so both loops below must
    // send it before anything else.
    if (distortion) gx::SetVtxDesc(gx::VA_TEX1MTXIDX, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_POS, gx::INDEX16);
    gx::SetVtxDesc(gx::VA_CLR0, gx::INDEX16);
    gx::SetVtxDesc(gx::VA_TEX0, gx::INDEX16);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::S16, gcParticleStreams::kPositionFrac);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::S16, gcParticleStreams::kTexCoordFrac);
    gx::SetArray(gx::VA_POS, s.quadPositions, 6);
    gx::SetArray(gx::VA_CLR0, s.colors, 4);
    gx::SetArray(gx::VA_TEX0, s.texCoords, 4);
    // The vertex cache may still hold entries fetched earlier from the same addresses, which would
    // be drawn in place of the new data.
    gx::InvalidateVtxCache();

    // The vertex colour alone colours the particles.
    gx::SetChanCtrl(gx::COLOR0A0, false, gx::SRC_REG, gx::SRC_VTX, 0, gx::DF_NONE, gx::AF_NONE);
    gx::SetNumChans(1);
    int texGens = g_stageManager.texGens;
    if (texGens < 1) {
        // The material set up no stage: its texture is read with the vertex coordinates as they are.
        gx::SetTexCoordGen(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
        texGens = 1;
    }
    if (distortion) {
        // The screen copy is sampled through four slightly different projections, refreshed as the
        // particle clock moves, which makes it shimmer.
        if (KedoTime::GetTimeMs() != sJitterTime) {
            sJitterTime = KedoTime::GetTimeMs();
            for (float& j : sJitter) j = 0.03f * (JitterRandom() - 0.1f);
        }
        // The zoom divides by this value, so a near plane of zero or less is replaced with 1.
        const float nearPlane = camera->GetNearPlane() > 0.0f ? camera->GetNearPlane() : 1.0f;
        for (int i = 0; i < 4; ++i) {
            // The jitter shifts the near plane: with the plane at 1 and a jitter of 0.01, the
            // image is scaled by 1.01. The nearer the plane, the stronger the effect.
            const float zoom = (nearPlane + sJitter[i]) / nearPlane;
            mtx::Mtx m;
            ScreenTextureMatrix(camera->GetHardwareProjection(), zoom, posMtx0, m);
            // A texture matrix takes three rows, hence the step of 3. The four for quads fill
            // TEXMTX0 to TEXMTX3, and those for ribbons start at TEXMTX4.
            gx::LoadTexMtxImm(m, gx::TEXMTX0 + 3 * uint32_t(i), gx::MTX3x4);
            // Ribbon positions are in world space: their projections go without the centre.
            ScreenTextureMatrix(camera->GetHardwareProjection(), zoom, viewMtx, m);
            gx::LoadTexMtxImm(m, gx::TEXMTX4 + 3 * uint32_t(i), gx::MTX3x4);
        }
        gx::SetTexCoordGen(gx::TEXCOORD1, gx::TG_MTX3x4, gx::TG_POS, gx::TEXMTX0);
        // The distortion uses texture coordinate 1, so at least two generators must be on even if
        // the material asked for one.
        if (texGens < 2) texGens = 2;
    }
    gx::SetNumTexGens(uint8_t(texGens));
    gx::SetNumTevStages(uint8_t(g_stageManager.hwStages > 1 ? g_stageManager.hwStages : 1));

    if (s.quadIndexCount > 0) {
        gx::Begin(gx::QUADS, gx::VTXFMT0, uint16_t(s.quadIndexCount));
        for (int i = 0; i < s.quadIndexCount; ++i) {
            if (distortion) gx::MatrixIndex1x8(uint8_t(gx::TEXMTX0 + 3 * (i % 3)));
            gx::Position1x16(s.quadIndex[0][i]);
            gx::Color1x16(s.quadIndex[1][i]);
            gx::TexCoord1x16(s.quadIndex[2][i]);
        }
        gx::End();
    }
    if (s.ribbonIndexCount > 0) {
        // Ribbons are float world positions, so the matrix, the position format and the position
        // array all change together; colours and texture coordinates stay in the arrays already
        // set.
        gx::SetCurrentMtx(gx::PNMTX1);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::F32, 0);
        gx::SetArray(gx::VA_POS, s.ribbonPositions, 12);
        gx::Begin(gx::QUADS, gx::VTXFMT0, uint16_t(s.ribbonIndexCount));
        for (int i = 0; i < s.ribbonIndexCount; ++i) {
            // Picks one of the four ribbon projections at random for each vertex: 0.6 * 4 = 2.4 is
            // cut to 2, which selects TEXMTX4 + 6.
            if (distortion)
                gx::MatrixIndex1x8(uint8_t(gx::TEXMTX4 + 3 * (uint32_t(JitterRandom() * 4.0f) & 3u)));
            gx::Position1x16(s.ribbonIndex[0][i]);
            gx::Color1x16(s.ribbonIndex[1][i]);
            gx::TexCoord1x16(s.ribbonIndex[2][i]);
        }
        gx::End();
        gx::SetCurrentMtx(gx::PNMTX0);
    }
    // The camera's own model-view no longer sits in position matrix 0: have it loaded again.
    const KedoMatrix* world = &gcCamera::CachedLocalToWorldMatrix;
    camera->SetWorldMatrix(1, &world);
}
