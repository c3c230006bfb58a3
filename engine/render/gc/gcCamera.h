// The console camera: turns the portable camera's view, projection and viewport into graphics
// hardware state, keeps a palette of world matrices for the draws, binds materials and texture
// stages, and locks, fills, unlocks and draws render descriptors.
#pragma once

#include <cstdint>

#include "engine/render/KedoCamera.h"
#include "host/gx/GX.h"

class gcMaterial;
class KedoMaterial;

class gcCamera : public KedoCamera {
public:
    static constexpr int kPaletteSize = 64;
    // Projection state: which projection the hardware holds.
    enum : int { kProjectionNone = 0, kProjectionScreen = 1, kProjectionPerspective = 2 };

    gcCamera(int width, int height, float nearPlane, float farPlane, float fov, float zoom);
    ~gcCamera() override;

    // ---- Lens and view -----------------------------------------------------------------------
    void SetFrustrum() override;
    void SetBufferPane(const KedoRect& pane) override { mPane = pane; }
    unsigned int GetSolidMask() override { return 0x80000000u; }
    void SetCommonRenderStates(unsigned int, const KedoRenderItem&) override {}
    void SetZoom(float fov, float nearPlane, float farPlane, float zoom) override;
    // The pane, mapped from the 480-line virtual screen onto the 448-line frame buffer, becomes the
    // hardware viewport and scissor.
    void SetViewport(int left, int top, int right, int bottom) override;
    void BeginScene() override;
    void EndScene() override;
    void SetProjectionMatrix() override;
    // The look-at view of the camera's world matrix; places the hardware lights unless this camera
    // renders a shadow texture.
    void SetViewMatrix() override;
    // matrices[0] addresses an array of count matrices (1 to 64); other counts are refused.
    void SetWorldMatrix(int count, const KedoMatrix** matrices) override;

    // ---- Descriptors -------------------------------------------------------------------------
    void Lock(KedoRenderDescriptor& d, bool dynamic) override;
    void Unlock(KedoRenderDescriptor& d) override;
    void Render(const KedoRenderDescriptor& d) override;
    // The draw set-up of a direct descriptor, then the primitive is opened for its vertices.
    void BeginDirectData(const KedoRenderDescriptor& d);
    // Opens a display list in a new buffer of d's cooky, then the primitive as BeginDirectData.
    void BeginDisplayList(const KedoRenderDescriptor& d);
    // Puts the depth test back after a draw that ignored depth (render flag 0x200).
    void RestoreDepthAfterDraw(const KedoRenderDescriptor& d);

    // ---- Materials and stages ----------------------------------------------------------------
    void SetRenderStates(KedoRenderState* states) override;
    void SetKedoMaterial(KedoMaterial* material, unsigned int formatFlags);
    void SetTextureStages(int stage, KedoSurface* surface, KedoSurfaceStage* stageDesc,
                          bool skipStates) override;
    void SetTextureMatrix(int stage, const KedoMatrix& m) const override;
    void* GetDynamicBuffer(const KedoRenderDescriptor&) override { return nullptr; }
    void* GetStaticBuffer(const KedoRenderDescriptor&) override { return nullptr; }
    void AddToStaticVertexBuffer(const KedoRenderDescriptor&, unsigned int*, unsigned int*) override {}
    bool NeedScreenCapture() override { return sCaptureScreen != 0; }

    // Skinned draws: the static skin form (positions skinned into per-frame 16-bit values, then the
    // index list is replayed) and the buffered float form.
    void RenderGamecubeIndexedSkin(const KedoRenderDescriptor& d);
    void RenderUncompressedSkin(const KedoRenderDescriptor& d);
    // The skinned position of p through the palette entries of a blend record (w3 = 1 - w0 - w1 -
    // w2). Entries past the palette are not read (the record is refused before).
    void SkinPosition(const float p[3], const uint8_t* blendRecord, float out[3]) const;

    // Marks every skinned cooky for rebuilding (once per presented frame).
    static void InvalidateSkinCache();

    // ---- State (tests and the draw path read it) ---------------------------------------------
    const host::mtx::Mtx& GetPaletteEntry(int i) const { return mPalette[i]; }
    const host::mtx::Mtx& GetHardwareView() const { return mHwView; }
    const host::mtx::Mtx44& GetHardwareProjection() const { return mHwProjection; }
    int GetProjectionState() const { return mProjectionState; }
    int GetPositionMatrixState() const { return mPosMtxState; }
    uint32_t GetLightMask() const { return mLightMask; }
    bool GetSpecularOn() const { return mSpecularOn != 0; }

    static inline host::mtx::Mtx m_screenview = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    static inline host::mtx::Mtx44 m_screenprojection = {};
    static inline KedoMatrix CachedLocalToWorldMatrix{};
    static inline KedoSurface* tex_stage[16] = {};
    static inline gcMaterial* gOldMaterial = nullptr;
    static inline uint8_t sCaptureScreen = 0;

private:
    // Loads the matrices a draw needs: the screen pair, or the model-view and perspective (and
    // the normal matrix when lit).
    void LoadMatrices(bool screen, bool normalMatrix = true);
    // Steps of a draw before its geometry: lights, terrain light, material, depth, matrices, colour,
    // terrain-shadow, texture-light, specular and (with shadows) projected-shadow passes, the
    // overlay hook and the colour channels. Returns the shadow cameras left for alpha passes.
    int SetupDraw(const KedoRenderDescriptor& d, bool normals, bool shadows);
    // Loads a surface's texture (and its separate alpha texture while blending) for a stage.
    void BindSurface(int stage, KedoSurface* surface);
    // The colour channels of a draw from the light mask and the format.
    void SetColorChannels(unsigned int format);
    // Vertex format 0 for a descriptor whose values are all sent directly.
    static void DeclareDirectAttributes(const KedoRenderDescriptor& d);

    host::mtx::Mtx mPalette[kPaletteSize];
    host::mtx::Mtx mHwView;
    host::mtx::Mtx44 mHwProjection;
    int mProjectionState = kProjectionNone;
    int mPosMtxState = 0;
    uint32_t mLightMask = 0;
    uint32_t mSpecularOn = 0;
    uint32_t mSavedZEnable = 1;
    bool mShadowOther = false;
};

// The last world matrix given to SetWorldMatrix, and the look-at view of a camera in the engine's
// row-vector form.
KedoMatrix gcGetLocalToWorldMatrix();
KedoMatrix gcGetWorldToViewMatrix(KedoCamera* camera);
// The look-at view of a camera's world matrix in hardware layout.
void gcBuildViewMatrix(const KedoCamera* camera, host::mtx::Mtx view);
