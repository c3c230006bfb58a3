// The console side of the projected texture overlay: the transform in the graphics processor's
// column-vector form, and one multiplying texture stage added to every 3D draw of the console
// camera and to every terrain patch while the overlay is enabled.
#pragma once

#include <cstdint>

#include "engine/render/KedoTextureOverlay.h"
#include "host/gx/GX.h"

class gcTextureOverlay : public KedoTextureOverlay {
public:
    gcTextureOverlay() = default;
    ~gcTextureOverlay() override = default;

    // Stores m, then the transpose of its first three columns into m_GXTransform.
    void DriverSetTransform(KedoMatrix& m) override;
    void DriverSetTexture(KedoSurface* s) override;

    // Called for every 3D draw with the draw's model matrix in hardware layout; adds the overlay
    // texture stage while the overlay is enabled and the stage manager has room.
    static void DriverHook(float (&model)[3][4]);
    // A terrain patch's overlay coordinate and texture, on the ids its renderer chose; the renderer
    // programs the TEV stage itself.
    static void TerrainDriverHook(host::gx::TexCoordID coordinate, uint32_t matrix, uint32_t postMatrix,
                                  host::gx::TexMapID map);

    // The overlay transform for the graphics processor; all 0 until the first DriverSetTransform.
    static inline float m_GXTransform[3][4] = {};
};

// The overlay instance the rest of the program reaches through KedoTextureOverlay::m_Instance.
extern gcTextureOverlay driverdarkmap;
