// The shadow camera: draws the silhouettes of shadow casters, seen from a light, white on black into
// a square 8-bit texture, and keeps the matrix that projects model-space positions into that
// texture so receivers (the projected-shadow passes, the terrain) can darken themselves with it.
//
// Per shadow frame: SetViewport -> BeginScene -> Render per caster -> EndScene (the copy) ->
// receivers call SetMapMatrix while drawing -> FinishCopy.
#pragma once

#include <cstdint>

#include "engine/render/gc/gcCamera.h"
#include "host/mtx/MTX.h"

class gcNativeSurface;

class gcShadowCamera : public gcCamera {
public:
    KEDO_TYPE(gcShadowCamera, gcCamera)

    // First post-transform matrix of the shadow maps; stage n uses kMapMatrixBase + 3n.
    static constexpr int kMapMatrixBase = 64;
    // Pixels of black kept around the map on every side.
    static constexpr int kBorder = 2;

    // A console camera of (size + 1) x (size + 1) pixels rendering into a textureSize x textureSize
    // 8-bit intensity texture (made through the camera's video device).
    gcShadowCamera(int size, int textureSize);
    ~gcShadowCamera() override;

    // The portable camera's zoom only: the shadow camera keeps its own projection.
    void SetZoom(float fov, float nearPlane, float farPlane, float zoom) override;
    // The viewport rectangle becomes the hardware viewport and scissor, unscaled.
    void SetViewport(int left, int top, int right, int bottom) override;
    // Clears the viewport area to black and makes everything drawn afterwards white.
    void BeginScene() override;
    // Copies the viewport into the shadow texture and computes the shadow-map matrix.
    void EndScene() override;
    // Draws one caster in white, inside the viewport shrunk by the border.
    void Render(const KedoRenderDescriptor& d) override;
    using gcCamera::Render;
    // Casters keep the silhouette state: materials set nothing.
    void SetRenderStates(KedoRenderState*) override {}
    void SetTextureStages(int, KedoSurface*, KedoSurfaceStage*, bool) override {}

    // Loads the shadow-map matrix as post-transform matrix 64 + 3 x stage and returns that id
    // (stages outside 0 to 15 load nothing and return -1).
    int SetMapMatrix(int stage);
    // Gives the shadow texture back once receivers have used the copy.
    void FinishCopy();
    // Before the shadow copies are read as textures: the pixel pipeline is waited for and every
    // texture cache line is dropped, so that no draw samples what a copy replaced.
    static void SyncBuffers();

    KedoSurface* GetTexture() const;
    gcNativeSurface* GetShadowSurface() const { return mTexture; }
    const host::mtx::Mtx& GetMapMatrix() const { return mMapMatrix; }
    int GetRenderSize() const { return mRenderSize; }
    int GetTextureSize() const { return mTextureSize; }
    // Whether the last projection loaded was the orthographic clear or the caster perspective.
    bool GetOrthoLoaded() const { return mOrthoLoaded; }

private:
    gcNativeSurface* mTexture = nullptr;
    host::mtx::Mtx mMapMatrix;
    uint16_t mRenderSize = 0;
    uint16_t mTextureSize = 0;
    bool mOrthoLoaded = false;
};
