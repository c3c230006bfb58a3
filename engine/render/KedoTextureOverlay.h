// The renderer's one projected texture, a dark map the sky lays over the world, and a debug line
// drawn between two world points. The overlay's state is static; callers reach it through
// m_Instance so that the console overlay's additions run too.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoSurface;

class KedoTextureOverlay {
public:
    KedoTextureOverlay();
    virtual ~KedoTextureOverlay();
    KedoTextureOverlay(const KedoTextureOverlay&) = delete;
    KedoTextureOverlay& operator=(const KedoTextureOverlay&) = delete;

    virtual void DriverSetTransform(KedoMatrix& m);
    // Holds s with a reference (added before the previous texture is released, so setting the same
    // texture again is safe); a null s also switches the overlay off.
    virtual void DriverSetTexture(KedoSurface* s);

    static inline KedoTextureOverlay* m_Instance = nullptr;
    static inline KedoSurface* m_Surface = nullptr;
    static inline KedoMatrix m_Transform{};
    static inline bool m_Enabled = false;
};

// Draws one coloured line from one world point to another through the camera (a two-vertex strip).
void WorldLine(KedoCamera* camera, KedoColor colour, const KedoVector3& from, const KedoVector3& to);
