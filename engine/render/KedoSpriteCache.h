// Far-away objects drawn as sprites: quads cut from a sheet of pre-rendered views chosen by the
// angle the camera sees the object from, optionally with a ground shadow. Sprites are queued during
// the frame and drawn after the scene, farthest first, in batches of one texture.
//
// Invariants: at most kMaxSprites records are queued per frame, each also in the distance heap;
// every live cache holds one of the kMaxCaches slots of the cache table, and only that cache.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoHeap.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoMaterial;
class KedoVideo;

struct KedoSpriteInfo {
    float rotation[9]; // the first three elements of rows 0, 1 and 2 of the object's matrix
    float position[3];
    uint8_t frame;
    float viewAngle; // the direction the camera sees it from, in sixteenths of a turn: [0, 16]
    uint8_t alpha;
    uint8_t cacheSlot;
    uint8_t quadCount; // 1 far away, 2 near
    uint8_t shadow;
};

class KedoSpriteCache : public KedoUnknown {
public:
    KEDO_TYPE(KedoSpriteCache, KedoUnknown)

    static constexpr int kMaxSprites = 1024;
    static constexpr int kMaxCaches = 256;
    static constexpr int kBatchSize = 100;
    // The heap's sentinel key: farther sprites are queued at this distance.
    static constexpr float kMaxDistance = 10000.0f;

    // Made only through the video device's CreateSpriteCache.
    KedoSpriteCache(KedoVideo* video, const char* texture, float width, float height);
    ~KedoSpriteCache() override;
    KedoSpriteCache(const KedoSpriteCache&) = delete;
    KedoSpriteCache& operator=(const KedoSpriteCache&) = delete;

    // The live cache of that texture and width (the height is not compared) with a reference added,
    // else a new one; null when all kMaxCaches slots are taken.
    static KedoSpriteCache* GetCache(KedoVideo* video, const char* texture, float width, float height);

    void SetAsSimpleSprite();
    // Queues a sprite; false when sprites are off, the frame's queue is full, the sprite is out of
    // view or farther behind the camera than its width.
    bool Add(KedoCamera* camera, const KedoMatrix& object, unsigned char frame, float distance, float alpha);
    bool Add(KedoCamera* camera, const KedoMatrix& object, const KedoVector3& motion, float distance,
             float alpha);
    bool AddSpriteAndShadow(KedoCamera* camera, const KedoMatrix& object, unsigned char frame, float distance,
                            float alpha);
    static bool SpriteVisible(KedoCamera* camera, const KedoMatrix& object, float a, float b);

    static void Enable(bool enable) { sEnabledFlag = enable; }
    static bool IsEnabled() { return sEnabledFlag; }
    // Draws every queued sprite, farthest first (when the video draws at all), and empties the
    // queue.
    static void RenderAll(KedoCamera* camera);

    // The console cache draws a batch through these; all empty here.
    virtual void StartRendering(KedoCamera*) {}
    virtual void SetupRendering(KedoCamera*, int, int) {}
    virtual void EndRendering(KedoCamera*) {}
    virtual void Render(KedoCamera*, const KedoMatrix&, int) {}
    virtual void SetupSpriteInfo(int, bool) {}

    float GetFrameWidth() const { return mFrameWidth; }
    float GetRowHeight() const { return mRowHeight; }
    int GetFrameCount() const { return mFrameCount; }
    float GetWidth() const { return mWidth; }
    float GetHeight() const { return mHeight; }
    float GetRowOffset() const { return mRowOffset; }
    uint8_t GetSlot() const { return mSlot; }
    KedoMaterial* GetMaterial() const { return mMaterial; }

    static inline KedoSpriteInfo sCache[kMaxSprites];
    static inline int sNumSprites = 0;
    using Heap = KedoHeap<int, float>;
    static Heap& GetHeap();
    static inline KedoSpriteCache* sCacheList[kMaxCaches] = {};
    static inline bool sEnabledFlag = true;
    static inline uint8_t sFrame = 0;
    // The sun that lights directional sprites and casts their shadows; each view copies the sky's.
    static KedoVector3 sSunDir;
    static KedoColor sSunColor;

    // Tests start each case clean: empty queue, frame clock 0, sprites on, the first sun.
    static void ResetForTests();

private:
    static void DrawQueued(KedoCamera* camera);

    float mFrameWidth = 1.0f;
    float mRowHeight = 1.0f;
    int mFrameCount = 1;
    float mWidth;
    float mHeight;
    KedoMaterial* mMaterial = nullptr;
    float mRowOffset = 0.0f;
    uint8_t mSlot = 0;
    bool mHasSlot = false; // every byte value is a slot, so holding one is a flag of its own
};
