// Sprite batches: the per-texture caches, the frame's queue and the far-to-near drawing.
#include "engine/render/KedoSpriteCache.h"

#include <cmath>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoScalar.h"
#include "engine/core/KedoTime.h"
#include "engine/core/KedoTrig.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoSpriteCache);

namespace {

// Scaling (1, -1, 1) by one over its length gives a unit vector, each component about 0.577 in
// size. It must stay above sSunDir, which copies it: objects of one file are initialised in the
// order they are defined.
const KedoVector3 kFirstSunDir = KedoVector3(1.0f, -1.0f, 1.0f) * rsqrt(3.0f);
constexpr KedoColor kFirstSunColor(128, 128, 128, 255);

} // namespace

KedoVector3 KedoSpriteCache::sSunDir = kFirstSunDir;
KedoColor KedoSpriteCache::sSunColor = kFirstSunColor;

namespace {

KedoRenderState SC_RenderStatesNormal[] = {{38, 0}, {17, 1}, {7, 0}, {1, 1}, {18, 0}, {}};
KedoSurfaceStage SC_SurfaceStages[] = {{16, 2}, {17, 2}, {24, 0}, {11, 0}, {2, 2}, {3, 0},
                                       {1, 4},  {5, 2},  {6, 0},  {4, 4},  {}};

// Storage behind the heap of GetHeap, one entry longer than the capacity passed there.
KedoSpriteCache::Heap::Entry sKedoHeapRecord[KedoSpriteCache::kMaxSprites + 1];
float sClock = 0.0f;

// One texture's run of at most kBatchSize sprites, drawn together.
struct Batch {
    KedoSpriteCache* cache = nullptr;
    int indices[KedoSpriteCache::kBatchSize];
    int count = 0;
    int quads = 0;

    // Draws the open batch through its cache's hooks and leaves the Batch empty for reuse. With no
    // cache set it does nothing, so DrawQueued can call it before the first sprite. The hooks get
    // indices into sCache, so the records must still be in place.
    void Close(KedoCamera* camera, const KedoMatrix& cameraMatrix, bool setupInfo) {
        if (!cache) return;
        if (setupInfo)
            for (int i = 0; i < count; ++i) cache->SetupSpriteInfo(indices[i], i == 0);
        cache->SetupRendering(camera, count, quads);
        for (int i = 0; i < count; ++i) cache->Render(camera, cameraMatrix, indices[i]);
        cache->EndRendering(camera);
        cache = nullptr;
        count = 0;
        quads = 0;
    }
};

} // namespace

KedoSpriteCache::Heap& KedoSpriteCache::GetHeap() {
    static Heap heap(sKedoHeapRecord, kMaxSprites, kMaxDistance);
    return heap;
}

// Takes the first free slot of sCacheList, then builds the material and works out how the sheet
// divides into frames. Construction finishes even when something can't be had: without a slot Add
// refuses every sprite, and without a material or surface the one-frame defaults stay.
KedoSpriteCache::KedoSpriteCache(KedoVideo* video, const char* texture, float width, float height)
    : KedoUnknown(texture), mWidth(width), mHeight(height < 0.0f ? width : height) {
    for (int i = 0; i < kMaxCaches; ++i) {
        if (!sCacheList[i]) {
            mSlot = uint8_t(i);
            mHasSlot = true;
            sCacheList[i] = this;
            break;
        }
    }
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("FlexibleMaterial", 0);
    mMaterial = video ? video->CreateMaterial(desc) : nullptr;
    if (!mMaterial) return;
    mMaterial->AttachRenderStates(SC_RenderStatesNormal);
    mMaterial->AttachSurfaceStages(SC_SurfaceStages, 0);
    for (int i = 0; i < 4; ++i) {
        mMaterial->mColor[i] = 1.0f;
        mMaterial->mSecondColor[i] = 0.0f;
    }
    const float params[5] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (int i = 0; i < 5; ++i) mMaterial->mParams[i] = params[i];

    SURFACE_CONTEXT context;
    context.conversion = 1; // no mip maps
    context.alphaMode = 512;
    context.flag = 1;
    KedoSurface* surface = video->UseSurface(texture, context);
    if (!surface) return;
    const int w = surface->GetWidth();
    const int h = surface->GetHeight();
    if (h > 0 && h <= 128) {
        // One row of square frames.
        mFrameCount = w / h;
        mRowHeight = 1.0f;
        mRowOffset = 0.0f;
    } else if (h > 0) {
        // Eight rows of frames; frames as wide as the sprite's proportions ask.
        const int rowHeight = h / 8;
        // A 512x256 sheet has rows 256 / 8 = 32 high, so a 1 by 1 sprite gets 1 * (512 / 32) = 16
        // frames.
        mFrameCount = rowHeight > 0 ? int(0.5f + mWidth / mHeight) * (w / rowHeight) : 0;
        if (mFrameCount < 8) mFrameCount = 1;
        mRowHeight = mRowOffset = 0.125f;
    }
    // A sheet narrower than one frame still has the one frame.
    if (mFrameCount < 1) mFrameCount = 1;
    mFrameWidth = 1.0f / float(mFrameCount);
    mMaterial->AttachSurface(surface, 0);
    surface->Release();
}

// Clearing the slot lets a later cache take it; while it stays empty, DrawQueued skips sprites
// still queued for this cache.
KedoSpriteCache::~KedoSpriteCache() {
    if (mMaterial) mMaterial->Release();
    if (mHasSlot && sCacheList[mSlot] == this) sCacheList[mSlot] = nullptr;
}

// A match needs the same name id and exactly the same width. The scan runs past empty slots
// because a match may sit behind one, and a full table can still serve a match. The caller owns
// one reference either way and must release it.
KedoSpriteCache* KedoSpriteCache::GetCache(KedoVideo* video, const char* texture, float width, float height) {
    const unsigned int key = CalcStrID(texture, 0);
    bool full = true;
    for (KedoSpriteCache* cache : sCacheList) {
        if (!cache) {
            full = false;
            continue;
        }
        if (cache->GetNameCRC() == key && cache->mWidth == width) {
            cache->AddRef();
            return cache;
        }
    }
    if (full) {
        host::os::Report("KedoSpriteCache: no free slot for \"%s\" (%d caches live)\n", texture, kMaxCaches);
        return nullptr;
    }
    return video ? video->CreateSpriteCache(texture, width, height) : nullptr;
}

void KedoSpriteCache::SetAsSimpleSprite() {
    mFrameCount = 1;
    mFrameWidth = 1.0f;
    mRowHeight = 1.0f;
    mRowOffset = 0.0f;
}

bool KedoSpriteCache::Add(KedoCamera* camera, const KedoMatrix& object, unsigned char frame, float distance,
                          float alpha) {
    if (!sEnabledFlag || sNumSprites >= kMaxSprites || !mHasSlot) return false;
    if (!SpriteVisible(camera, object, mHeight, mWidth)) return false;

    KedoSpriteInfo& r = sCache[sNumSprites];
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) r.rotation[row * 3 + c] = object(row, c);
    r.position[0] = object.position.x;
    r.position[1] = object.position.y;
    r.position[2] = object.position.z;
    r.frame = uint8_t(frame % mFrameCount);
    // Alpha outside [0, 1] would not fit the byte.
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    r.alpha = uint8_t(255.0f * a);
    r.cacheSlot = mSlot;

    const KedoVector3 p(object.position.x, object.position.y, object.position.z);
    const KedoVector3 d = p - camera->GetWorldPosition();
    const KedoVector3 f = camera->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
    // The dot product is the signed depth along the camera's forward axis, so a sprite of width 8
    // is kept at depth -8 and refused at -8.5.
    if (DotProduct(d, f) < -mWidth) return false;

    const float x = DotProduct(d, KedoVector3(object.front.x, object.front.y, object.front.z));
    const float y = DotProduct(d, KedoVector3(object.right.x, object.right.y, object.right.z));
    // With no offset along front or right there is no direction to measure, so the angle is fixed
    // at 0.
    if (x == 0.0f && y == 0.0f) {
        r.viewAngle = 0.0f;
    } else {
        // Adding pi moves the angle from [-pi, pi] to [0, 2 pi], and the check catches a sum
        // rounded past the end. The factor 2.546479 is 16 / (2 pi): an atan2 of 0 becomes pi, then
        // 8, half a turn.
        float angle = 3.1415927f + Kedo_atan2(y, x);
        if (angle > 6.2831855f) angle -= 6.2831855f;
        r.viewAngle = angle * 2.546479f;
    }
    r.quadCount = distance > 200.0f ? 1 : 2;
    r.shadow = 0;
    // The heap's sentinel bounds every key: farther sprites share its distance. NaN sorts nearest.
    const float key = distance <= kMaxDistance ? distance : (distance > kMaxDistance ? kMaxDistance : 0.0f);
    GetHeap().Push(sNumSprites, key);
    ++sNumSprites;
    return true;
}

// Picks the shared animation frame for a moving sprite and frame 0 for one at rest. Vertical
// motion is ignored: (0.3, 5, 0) gives 0.09 and stays on frame 0, while (0.4, 0, 0) gives 0.16 and
// animates.
bool KedoSpriteCache::Add(KedoCamera* camera, const KedoMatrix& object, const KedoVector3& motion,
                          float distance, float alpha) {
    const bool moving = mFrameCount > 1 && motion.x * motion.x + motion.z * motion.z > 0.1f;
    return Add(camera, object, moving ? sFrame : 0, distance, alpha);
}

bool KedoSpriteCache::AddSpriteAndShadow(KedoCamera* camera, const KedoMatrix& object, unsigned char frame,
                                         float distance, float alpha) {
    if (!Add(camera, object, frame, distance, alpha)) return false;
    // Add has just raised the count, so the record it filled is the last one.
    sCache[sNumSprites - 1].shadow = 1;
    return true;
}

// Tests the four corners of the rectangle spanned by the object's right axis (a) and up axis (b);
// one corner in view is enough. Add passes the height as a and the width as b.
bool KedoSpriteCache::SpriteVisible(KedoCamera* camera, const KedoMatrix& object, float a, float b) {
    const KedoVector3 p(object.position.x, object.position.y, object.position.z);
    const KedoVector3 r0 = KedoVector3(object.right.x, object.right.y, object.right.z) * (a / 2.0f);
    const KedoVector3 r1 = KedoVector3(object.up.x, object.up.y, object.up.z) * (b / 2.0f);
    KedoVector3 corners[4] = {p + r0 + r1, p + r0 - r1, p - r0 - r1, p - r0 + r1};
    for (KedoVector3& c : corners)
        if (camera->PointInFrustrum(c)) return true;
    return false;
}

void KedoSpriteCache::RenderAll(KedoCamera* camera) {
    if (KedoVideo::Drawing()) {
        DrawQueued(camera);
    } else {
        // Indices left in the heap would point at records that the next frame overwrites, so the
        // heap must be emptied whenever the count is reset. DrawQueued does the same by popping
        // everything.
        GetHeap().Clear();
    }
    sNumSprites = 0;

    sClock += KedoTime::GetStep();
    // The frame number moves on eight times per unit of clock and wraps at 256, so a clock of 33
    // gives 264, then 8. The integer steps make that wrap well defined, which a direct cast from a
    // large float to a byte is not.
    sFrame = uint8_t(uint32_t(int64_t(sClock * 8.0f)));
}

// Pops the heap until it is empty, gathering neighbours of one cache into a batch. Depth order
// comes first: sprites of textures A, B, A in that order make three batches. StartRendering is
// called once, on the cache of the first sprite drawn.
void KedoSpriteCache::DrawQueued(KedoCamera* camera) {
    const KedoMatrix cameraMatrix(camera->GetRotation(), camera->GetPosition());
    const KedoMatrix* world = &identityMatrix;
    camera->SetWorldMatrix(1, &world);

    Heap& heap = GetHeap();
    Batch batch;
    bool started = false;
    while (heap.GetCount() > 0) {
        const int index = heap.GetTop().value;
        heap.Pop();
        const KedoSpriteInfo& r = sCache[index];
        KedoSpriteCache* cache = sCacheList[r.cacheSlot];
        if (!cache) continue;
        if (!started) {
            cache->StartRendering(camera);
            started = true;
        }
        // A full batch is closed even when the cache stays the same, since indices holds only
        // kBatchSize entries.
        if (cache != batch.cache || batch.count == kBatchSize) {
            batch.Close(camera, cameraMatrix, true);
            batch.cache = cache;
        }
        batch.indices[batch.count++] = index;
        batch.quads += r.quadCount + (r.shadow ? 1 : 0);
    }
    batch.Close(camera, cameraMatrix, false);
}

void KedoSpriteCache::ResetForTests() {
    GetHeap().Clear();
    sNumSprites = 0;
    sClock = 0.0f;
    sFrame = 0;
    sEnabledFlag = true;
    sSunDir = kFirstSunDir;
    sSunColor = kFirstSunColor;
}
