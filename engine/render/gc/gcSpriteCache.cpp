/*
 * Draws sprites as textured quads collected in a batch and sent with a single draw call.
 * StartRendering comes first: it loads the matrix and derives the light values, shadow axes and
 * midpoint used by later quads. SetupRendering then allocates three vertex arrays for a given
 * number of quads, Render appends shadow and view quads through PutQuad, and EndRendering draws
 * what was written and frees the arrays. The batch lives in static members plus one file-level
 * counter, so only one can be open at a time, and a non-null sGeoBuffer marks it as open.
 */
#include "engine/render/gc/gcSpriteCache.h"

#include <cmath>

#include "engine/core/KedoMatrix.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcRenderState.h"
#include "host/gx/GX.h"
#include "host/mtx/MTX.h"
#include "host/os/OS.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

constexpr uint32_t kRenderStateSprites = 37;
constexpr unsigned int kMaterialFlags = 0x110;
// Directions closer to vertical than this have no useful heading on the ground.
constexpr float kSteepY = 0.98f;
// One quad list holds at most this many quads (four vertices each in a 16-bit count).
constexpr int kMaxFaces = 0xFFFF / 4;

int gFacesWritten = 0;

// Brings a heading into 0..15; the sum of a view angle in [0, 16] and a shift of at most 8 needs
// one step, anything else is folded all the way so the table is never left.
int WrapHeading(int h) {
    if (h >= gcSpriteCache::kHeadings) h -= gcSpriteCache::kHeadings;
    if (h < 0) h += gcSpriteCache::kHeadings;
    // The mask works because the heading count is a power of two: 40 becomes 24 above and 8 here.
    if (h < 0 || h >= gcSpriteCache::kHeadings) h &= gcSpriteCache::kHeadings - 1;
    return h;
}

// A view angle the tables can use: non-finite or far-off values count as heading 0.
float SaneAngle(float a) {
    return std::isfinite(a) && a >= -64.0f && a <= 64.0f ? a : 0.0f;
}

void ReleaseBuffer(gcBuffer*& b) {
    if (b) b->Release();
    b = nullptr;
}

} // namespace

// Unit directions in steps of 22.5 degrees, x being minus the sine and z the cosine: heading 4
// gives (-1, 0).
const float gcSpriteCache::sDirX[kHeadings] = {0.0f, -0.38f, -0.707f, -0.92f, -1.0f, -0.92f, -0.707f, -0.38f,
                                               0.0f, 0.38f,  0.707f,  0.92f,  1.0f,  0.92f,  0.707f,  0.38f};
const float gcSpriteCache::sDirZ[kHeadings] = {1.0f,  0.92f,  0.707f,  0.38f,  0.0f, -0.38f, -0.707f, -0.92f,
                                               -1.0f, -0.92f, -0.707f, -0.38f, 0.0f, 0.38f,  0.707f,  0.92f};

gcSpriteCache::gcSpriteCache(KedoVideo* video, const char* texture, float width, float height)
    : KedoSpriteCache(video, texture, width, height) {}

int gcSpriteCache::WrittenFaces() {
    return sGeoBuffer ? gFacesWritten : 0;
}

// Compares the two directions on the ground plane only: 1 when they agree, 0.5 at right angles, 0
// when opposed. The negated comparisons also send a NaN height to the neutral 0.5.
float gcSpriteCache::LightFactor(const KedoVector3& sun, const KedoVector3& forward) {
    if (!(std::fabs(sun.y) < kSteepY) || !(std::fabs(forward.y) < kSteepY)) return 0.5f;
    const KedoVector3 a = Normalize(Flattened(sun));
    const KedoVector3 b = Normalize(Flattened(forward));
    return 0.5f * (1.0f + DotProduct(a, b));
}

void gcSpriteCache::StartRendering(KedoCamera* camera) {
    if (!camera) return;
    auto* gc = static_cast<gcCamera*>(camera);
    const KedoVector3& lo = camera->GetBoxMin();
    const KedoVector3& hi = camera->GetBoxMax();
    // Render subtracts this box centre from each sprite position, which keeps the 16-bit vertex
    // coordinates small; the matrix built below adds it back.
    sMidpoint = hi - (hi - lo) * 0.5f;

    mtx::Mtx view, centre, posMtx, normal;
    gcBuildViewMatrix(camera, view);
    mtx::Trans(centre, sMidpoint.x, sMidpoint.y, sMidpoint.z);
    mtx::Concat(view, centre, posMtx);
    if (gc->GetProjectionState() != gcCamera::kProjectionPerspective) gc->SetProjectionMatrix();
    gx::LoadPosMtxImm(posMtx, gx::PNMTX0);
    if (mtx::InvXpose(posMtx, normal)) gx::LoadNrmMtxImm(normal, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
    SetRenderState(kRenderStateSprites, 1);
    // With lighting off and the vertex as material source, the colour stored for each quad passes
    // through unchanged.
    gx::SetChanCtrl(gx::COLOR0A0, false, gx::SRC_REG, gx::SRC_VTX, 0, gx::DF_NONE, gx::AF_NONE);

    const float f = LightFactor(sSunDir, camera->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f)));
    // The factor runs from 0 to 1, so grey runs from 145 to 255 and the shadow heading shift from
    // 0 to 8.
    const uint8_t grey = uint8_t(int(110.0f * f + 145.0f));
    sLightColor = KedoColor{grey, grey, grey, 255};
    sShadowDirShift = int(8.0f * f);
    sShadowColor = KedoColor{0, 0, 0, 0};
    // A batch left open by an earlier frame is dropped, its memory given back.
    ReleaseBuffer(sGeoBuffer);
    ReleaseBuffer(sColBuffer);
    ReleaseBuffer(sTexBuffer);
    sGeoPtr = sStartGeoPtr = nullptr;
    sColPtr = sStartColPtr = nullptr;
    sTexPtr = sStartTexPtr = nullptr;
    sNumFaces = 0;
    gFacesWritten = 0;

    sSunUpVector = KedoVector3(sSunDir.x, 0.2f, sSunDir.z);
    sSunSideVector = Normalize(CrossProduct(sSunUpVector, KedoVector3(0.0f, 1.0f, 0.0f)));
}

// Closes any open batch first, so its quads are drawn before the new material and stage settings
// replace theirs. The face count must cover shadow quads as well as view quads, since quads beyond
// it are dropped.
void gcSpriteCache::SetupRendering(KedoCamera* camera, int, int faces) {
    EndRendering(camera);
    if (faces <= 0) return;
    if (faces > kMaxFaces) {
        host::os::Report("gcSpriteCache: %d quads do not fit one draw; %d drawn\n", faces, kMaxFaces);
        faces = kMaxFaces;
    }
    // Per quad: four corners of three 16-bit coordinates take 24 bytes, one shared colour 4, and
    // four 16-bit texture pairs 16.
    sGeoBuffer = new gcBuffer(1, uint32_t(faces) * 24);
    sColBuffer = new gcBuffer(1, uint32_t(faces) * 4);
    sTexBuffer = new gcBuffer(1, uint32_t(faces) * 16);
    // All three arrays or none: PutQuad and EndRendering test only sGeoBuffer and then use the
    // other two as well.
    if (!sGeoBuffer->GetBuffer() || !sColBuffer->GetBuffer() || !sTexBuffer->GetBuffer()) {
        host::os::Report("gcSpriteCache: no vertex memory for %d quads\n", faces);
        ReleaseBuffer(sGeoBuffer);
        ReleaseBuffer(sColBuffer);
        ReleaseBuffer(sTexBuffer);
        return;
    }
    sGeoPtr = sStartGeoPtr = static_cast<int16_t*>(sGeoBuffer->GetBuffer());
    sColPtr = sStartColPtr = static_cast<KedoColor*>(sColBuffer->GetBuffer());
    sTexPtr = sStartTexPtr = static_cast<int16_t*>(sTexBuffer->GetBuffer());
    sNumFaces = faces;
    gFacesWritten = 0;

    if (camera) static_cast<gcCamera*>(camera)->SetKedoMaterial(GetMaterial(), kMaterialFlags);
    gx::SetNumChans(1);
    int texGens = g_stageManager.texGens;
    if (texGens < 1) {
        // The material set up no stage: its texture is read with the vertex coordinates as they are.
        gx::SetTexCoordGen(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
        texGens = 1;
    }
    gx::SetNumTexGens(uint8_t(texGens));
    gx::SetNumTevStages(uint8_t(g_stageManager.hwStages > 1 ? g_stageManager.hwStages : 1));
}

// Appends one quad, or returns false when no batch is open or it is full. Corners go top left, top
// right, bottom right, bottom left in texture terms, matching the order of the uv table.
bool gcSpriteCache::PutQuad(const KedoVector3 corners[4], KedoColor color, float u, float v, float cellW,
                            float cellH) {
    if (!sGeoBuffer || gFacesWritten >= sNumFaces) return false;
    const float uv[4][2] = {{u, v}, {u + cellW, v}, {u + cellW, v + cellH}, {u, v + cellH}};
    for (int k = 0; k < 4; ++k) {
        *sGeoPtr++ = mtx::QuantizeS16(corners[k].x, kPositionFrac);
        *sGeoPtr++ = mtx::QuantizeS16(corners[k].y, kPositionFrac);
        *sGeoPtr++ = mtx::QuantizeS16(corners[k].z, kPositionFrac);
        *sTexPtr++ = mtx::QuantizeS16(uv[k][0], kTexCoordFrac);
        *sTexPtr++ = mtx::QuantizeS16(uv[k][1], kTexCoordFrac);
    }
    *sColPtr++ = color;
    ++gFacesWritten;
    return true;
}

void gcSpriteCache::Render(KedoCamera*, const KedoMatrix&, int spriteIndex) {
    if (!sGeoBuffer || spriteIndex < 0 || spriteIndex >= kMaxSprites) return;
    const KedoSpriteInfo& r = sCache[spriteIndex];
    const KedoVector3 p = KedoVector3(r.position[0], r.position[1], r.position[2]) - sMidpoint;
    const float w = GetWidth(), h = GetHeight();
    const float cellW = GetFrameWidth(), cellH = GetRowHeight(), pitch = GetRowOffset();
    const float u = float(r.frame) * cellW;
    const float angle = SaneAngle(r.viewAngle);
    // Read as a signed byte, so a stored 255 counts as -1; zero or less draws no view quads,
    // though the shadow above that test still appears.
    const int views = int(int8_t(r.quadCount));

    if (r.shadow) {
        // Adding 0.5 rounds to the nearest heading: angle 5.2 with shift 4 gives 9. Two
        // neighbouring headings share a texture row, so 9 reads row 4.
        const int heading = WrapHeading(int(angle + 0.5f + float(sShadowDirShift)));
        KedoColor c = sShadowColor;
        c.a = uint8_t(int(0.5f * float(r.alpha)));
        KedoVector3 base = p;
        if (views > 0) base.y = p.y - 0.4f * h;
        const KedoVector3 s = sSunSideVector * (0.5f * w);
        // The shadow quad starts at the base and reaches along the sun's horizontal direction,
        // rising by 0.2 of the sprite height.
        const KedoVector3 up = sSunUpVector * h;
        const KedoVector3 corners[4] = {base - s + up, base + s + up, base + s, base - s};
        PutQuad(corners, c, u, float(heading >> 1) * pitch, cellW, cellH);
    }

    if (views <= 0) return;
    // A single view rounds to the nearest heading, 3.7 giving 4; several views start at the
    // heading below, 3.7 giving 3 and then 4.
    const float f = views == 1 ? angle + 0.5f : angle;
    const KedoVector3 right(r.rotation[0], r.rotation[1], r.rotation[2]);
    const KedoVector3 upAxis(r.rotation[3], r.rotation[4], r.rotation[5]);
    const KedoVector3 front(r.rotation[6], r.rotation[7], r.rotation[8]);
    const KedoVector3 u2 = upAxis * (0.5f * h);
    for (int i = 0; i < views; ++i) {
        const int step = int(f) + i;
        const int heading = WrapHeading(step);
        float weight = 1.0f;
        if (views != 1) {
            // Cross-fades neighbouring views: full weight within 0.4 of a heading, none from 0.65
            // on. At angle 3.5 headings 3 and 4 both get 0.6. The unwrapped step is used, so angle
            // 15.5 is still 0.5 away from step 16, which is heading 0.
            const float off = std::fabs(float(step) - angle) - 0.4f;
            weight = 1.0f - std::fmin(1.0f, 4.0f * std::fmax(0.0f, off));
        }
        KedoColor c = sLightColor;
        c.a = uint8_t(int(float(r.alpha) * weight));
        const float dx = sDirX[heading], dz = sDirZ[heading];
        // Turns the quad's width axis to the heading within the sprite's own right and front axes;
        // the height axis stays the same for all views.
        const KedoVector3 s = -(right * dz + front * dx) * (0.5f * w);
        const KedoVector3 corners[4] = {p - s + u2, p + s + u2, p + s - u2, p - s - u2};
        PutQuad(corners, c, u, float(heading >> 1) * pitch, cellW, cellH);
    }
}

void gcSpriteCache::EndRendering(KedoCamera* camera) {
    // With no batch open nothing is drawn and the camera's matrix is left alone, so SetupRendering
    // can call this every time.
    if (!sGeoBuffer) return;
    // Only the quads written are drawn: memory of reserved quads that no sprite filled holds nothing.
    const int faces = gFacesWritten;
    if (faces > 0) {
        // The graphics processor reads the arrays from main memory, so the quads must leave the
        // data cache before the draw.
        host::os::DCFlushRange(sStartGeoPtr, uint32_t(faces) * 24);
        host::os::DCFlushRange(sStartColPtr, uint32_t(faces) * 4);
        host::os::DCFlushRange(sStartTexPtr, uint32_t(faces) * 16);
        gx::ClearVtxDesc();
        gx::SetVtxDesc(gx::VA_POS, gx::INDEX16);
        gx::SetVtxDesc(gx::VA_CLR0, gx::INDEX16);
        gx::SetVtxDesc(gx::VA_TEX0, gx::INDEX16);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::S16, kPositionFrac);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::S16, kTexCoordFrac);
        gx::SetArray(gx::VA_POS, sStartGeoPtr, 6);
        gx::SetArray(gx::VA_CLR0, sStartColPtr, 4);
        gx::SetArray(gx::VA_TEX0, sStartTexPtr, 4);
        // New arrays may occupy addresses used by an earlier batch, whose vertices could still be
        // cached.
        gx::InvalidateVtxCache();
        gx::SetCurrentMtx(gx::PNMTX0);
        gx::Begin(gx::QUADS, gx::VTXFMT0, uint16_t(faces * 4));
        // Positions and texture coordinates have an entry per corner, colours one per quad: corner
        // 2 of quad 3 uses index 14 and colour 3.
        for (int q = 0; q < faces; ++q) {
            for (int k = 0; k < 4; ++k) {
                gx::Position1x16(uint16_t(4 * q + k));
                gx::Color1x16(uint16_t(q));
                gx::TexCoord1x16(uint16_t(4 * q + k));
            }
        }
        gx::End();
    }
    ReleaseBuffer(sGeoBuffer);
    ReleaseBuffer(sColBuffer);
    ReleaseBuffer(sTexBuffer);
    sGeoPtr = sStartGeoPtr = nullptr;
    sColPtr = sStartColPtr = nullptr;
    sTexPtr = sStartTexPtr = nullptr;
    sNumFaces = 0;
    gFacesWritten = 0;
    if (camera) {
        // The camera's own model-view no longer sits in position matrix 0: have it loaded again.
        const KedoMatrix* world = &gcCamera::CachedLocalToWorldMatrix;
        camera->SetWorldMatrix(1, &world);
    }
}
