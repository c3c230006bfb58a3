// The console sprite batch: turns queued sprites into view quads cut from the sheet by the angle
// the camera sees them from, cross-fades neighbouring headings, adds flat ground shadows away from
// the sun, and draws each batch of one texture in one quad list.
//
// Invariants: one batch is open at a time; Render never writes more quads than SetupRendering
// reserved.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"
#include "engine/render/KedoSpriteCache.h"

class gcBuffer;

class gcSpriteCache : public KedoSpriteCache {
public:
    static constexpr int kHeadings = 16;
    static constexpr int kPositionFrac = 4;  // positions: 1/16 unit
    static constexpr int kTexCoordFrac = 12; // texture coordinates: 4,096 = 1.0

    gcSpriteCache(KedoVideo* video, const char* texture, float width, float height);

    void StartRendering(KedoCamera* camera) override;
    // Closes any open batch and opens one of faces quads.
    void SetupRendering(KedoCamera* camera, int sprites, int faces) override;
    // Draws the open batch; nothing when none is open.
    void EndRendering(KedoCamera* camera) override;
    // Writes the shadow quad and the view quads of one queued sprite into the open batch.
    void Render(KedoCamera* camera, const KedoMatrix& cameraMatrix, int spriteIndex) override;

    // The light factor: 0 looking against the sun, 1 looking with it, 0.5 when either looks
    // (nearly) straight up or down.
    static float LightFactor(const KedoVector3& sun, const KedoVector3& cameraForward);

    // The open batch's state (tests and the draw read it).
    static inline KedoVector3 sMidpoint{0.0f, 0.0f, 0.0f};
    static inline KedoVector3 sSunUpVector{0.0f, 0.0f, 0.0f};
    static inline KedoVector3 sSunSideVector{0.0f, 0.0f, 0.0f};
    static inline KedoColor sShadowColor{0, 0, 0, 0};
    static inline KedoColor sLightColor{200, 200, 200, 255};
    static inline int32_t sShadowDirShift = 0;
    static inline gcBuffer* sGeoBuffer = nullptr;
    static inline gcBuffer* sColBuffer = nullptr;
    static inline gcBuffer* sTexBuffer = nullptr;
    static inline int16_t* sGeoPtr = nullptr;
    static inline KedoColor* sColPtr = nullptr;
    static inline int16_t* sTexPtr = nullptr;
    static inline int16_t* sStartGeoPtr = nullptr;
    static inline KedoColor* sStartColPtr = nullptr;
    static inline int16_t* sStartTexPtr = nullptr;
    static inline int32_t sNumFaces = 0;
    // Quads written into the open batch so far.
    static int WrittenFaces();

    static const float sDirX[kHeadings];
    static const float sDirZ[kHeadings];

private:
    // Appends one quad (four corners relative to the midpoint, one colour, the cell's coordinates);
    // false when the batch is full or none is open.
    static bool PutQuad(const KedoVector3 corners[4], KedoColor color, float u, float v, float cellW,
                        float cellH);
};
