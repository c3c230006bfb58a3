// The portable video-device interface: the engine and the game make cameras, surfaces, segments,
// materials, lights, particle and sprite caches and terrain through it, set render states and
// present frames. Operations a driver must supply are pure; the others have empty portable
// defaults. The device constructed last is the one every camera renders through.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoUnknown.h"
#include "engine/scene/surfaces/KedoSurface.h"

class KedoCamera;
class KedoLight;
class KedoMaterial;
class KedoParticleCache;
class KedoSegment;
class KedoSphere;
class KedoSpriteCache;
class KedoTerrain;
class KedoTxLight;
struct KedoLightDescriptor;
struct KedoMaterialDesc;
struct KedoRenderState;
struct KedoSegmenData;

// A display mode: its size; the other words are 0.
struct KedoVideoMode {
    int width = 0;
    int height = 0;
    uint32_t reserved[7] = {};
};

enum KedoRenderBlendMode : int {
    KEDO_BLEND_ALPHA = 0,
    KEDO_BLEND_ADDITIVE = 1,
    KEDO_BLEND_DISTORTION = 2,
};

class KedoVideo : public KedoUnknown {
public:
    // Keeps the platform handle (never read here) and becomes the device of all cameras.
    explicit KedoVideo(void* handle);
    // Cameras are left without a device rather than with a destroyed one.
    ~KedoVideo() override;
    KedoVideo(const KedoVideo&) = delete;
    KedoVideo& operator=(const KedoVideo&) = delete;

    virtual void SetShellEnvironment() {}
    virtual void UploadAllTextures() {}
    virtual void ExitShellEnvironment() {}
    virtual void SetVideoMode(const KedoVideoMode& mode) = 0;
    // Width and height of the current display mode.
    virtual const KedoVideoMode& GetVideoMode() = 0;
    virtual KedoLight* CreateLight(const KedoLightDescriptor& desc) = 0;
    // These fill at most `max` entries and return how many.
    virtual int GetAllLights(KedoLight** lights, int max) = 0;
    virtual int GetEnabledLights(KedoLight** lights, int max) = 0;
    virtual int GetActiveLights(KedoLight** lights, int max) = 0;
    virtual void SetActiveLights(bool on) = 0;
    virtual void SetActiveLights(const KedoSphere& sphere) = 0;
    virtual KedoCamera* CreateCamera(float nearPlane, float farPlane, float fov, float zoom) = 0;
    // The shared surface of that name, with a reference for the caller.
    virtual KedoSurface* UseSurface(const char* name, const SURFACE_CONTEXT& context) = 0;
    virtual KedoSurface* MakeSurface(int width, int height, const SURFACE_CONTEXT& context) = 0;
    virtual void RefreshAllSurfaces() {}
    virtual KedoSegment* CreateSegment(const KedoSegmenData& data) = 0;
    // A new material of the kind the descriptor names; one reference, the caller's.
    virtual KedoMaterial* CreateMaterial(const KedoMaterialDesc& desc) = 0;
    virtual KedoParticleCache* CreateParticleCache(const char* texture, KedoRenderBlendMode mode) = 0;
    virtual KedoSpriteCache* CreateSpriteCache(const char* texture, float width, float height) = 0;
    virtual void Flush() {}
    // Loads the named surface into the device's surface cache; the caller gets no reference.
    virtual void CreateDefaultSurface(const char* name) = 0;
    // The list's values become the default render states every draw starts from.
    virtual void SetRenderStates(KedoRenderState* list) = 0;
    // Presents the finished frame.
    virtual void Blit() = 0;
    virtual void ClearZBuffer() = 0;
    // The colour the frame is cleared to.
    virtual void BlitFill(KedoColor color) = 0;
    virtual void EndFrame(KedoCamera*) {}
    virtual void BeginFrame(KedoCamera*) {}
    virtual void UploadTextureBank(unsigned int) {}
    virtual void BeginScene(KedoCamera*) {}
    virtual void EndScene(KedoCamera*) {}
    virtual void MoveWindow() {}
    virtual void ClearStencilBuffer() {}
    virtual void SetClientRectangle() {}
    // Number of pixel formats written.
    virtual int GetPixelsFormats(KedoPixelFormat*, int) { return 0; }
    virtual void OutputText(int, int, KedoColor, const char*) const {}
    // A texture light of that kind for the owner, built by the light shape registered for the kind.
    virtual KedoTxLight* CreateTxLight(int kind, KedoUnknown& owner);
    // Null when the terrain cannot be made; callers go on without one.
    virtual KedoTerrain* CreateTerrain(char*) { return nullptr; }
    virtual void BeginBatch(const char*) {}
    virtual void EndBatch() {}
    virtual void Preset() {}
    virtual void Reset() {}
    virtual void SetBrightness(float) {}
    // Waits until the graphics processor has finished the commands given so far.
    virtual void CPUGPUSync() {}
    // Clears and shows the screen at once, outside the frame.
    virtual void ClearScreenImmediate(KedoColor) {}

    void* GetHandle() const { return mHandle; }

    // Whether what the cameras are given becomes graphics commands. A run that draws nothing (the
    // host's --no-gpu) still walks the scene wherever the walk keeps state or takes draws from the
    // shared random generator (emitters' paths, prop placing, units' detail choice), so that the
    // simulation runs exactly as it does on screen; the parts that only feed the picture (mesh
    // items, particle rebuilds, dust patches, screen quads, scorch-mark batches, the lights in
    // view, subtrees that only draw, whole objects and units that only draw, and a walker's plain
    // feet set on the ground between touchdowns) are left out.
    static void SetDrawing(bool on) { sDrawing = on; }
    static bool Drawing() { return sDrawing; }

private:
    void* mHandle;
    inline static bool sDrawing = true;
};
