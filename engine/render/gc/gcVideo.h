// The console video device: brings up the graphics processor and the video interface, owns the two
// display buffers and the graphics FIFO, presents each frame with a display copy kept in step with
// the retrace by interrupt-level callbacks, and makes the device objects.
#pragma once

#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "host/vi/VI.h"

class gcVideo : public NullVideo {
public:
    gcVideo();
    ~gcVideo() override;

    void SetVideoMode(const KedoVideoMode&) override {}
    // Frame-buffer width by EFB height.
    const KedoVideoMode& GetVideoMode() override;
    KedoLight* CreateLight(const KedoLightDescriptor& desc) override;
    int GetAllLights(KedoLight**, int) override { return 0; }
    int GetEnabledLights(KedoLight** lights, int max) override;
    int GetActiveLights(KedoLight** lights, int max) override;
    // The frame-buffer width by 480 lines, in PAL mode too.
    KedoCamera* CreateCamera(float nearPlane, float farPlane, float fov, float zoom) override;
    // The console surface for a name (shared, cached by name).
    KedoSurface* UseSurface(const char* name, const SURFACE_CONTEXT& context) override;
    KedoSurface* MakeSurface(int width, int height, const SURFACE_CONTEXT& context) override;
    KedoSegment* CreateSegment(const KedoSegmenData& data) override;
    KedoMaterial* CreateMaterial(const KedoMaterialDesc& desc) override;
    KedoParticleCache* CreateParticleCache(const char* texture, KedoRenderBlendMode mode) override;
    KedoSpriteCache* CreateSpriteCache(const char* texture, float width, float height) override;
    // Changes the default render states; they reach the hardware with the next state list.
    void SetRenderStates(KedoRenderState* list) override;
    void Blit() override;
    void ClearZBuffer() override {}
    void BlitFill(KedoColor color) override;
    void BeginScene(KedoCamera*) override;
    void EndScene(KedoCamera*) override;
    // Null when the terrain does not load.
    KedoTerrain* CreateTerrain(char* name) override;
    // Brightness factor := 2 b with b clamped to 0..1: 0.5 leaves the picture as it is.
    void SetBrightness(float b) override;
    void CPUGPUSync() override;
    void ClearScreenImmediate(KedoColor color) override;

    // Around a memory image of the fast loader.
    static void PreLoad();
    static void PostLoad();
    static void PreDump();
    static void PrepDump() {}

    // Set before the device is made: any value but 0 selects PAL.
    static inline uint8_t palTvFormat = 0;

    // Called once a frame has been presented (the host paces frames there); null for none.
    using PresentHook = void (*)();
    static void SetPresentHook(PresentHook hook);
    // A clear colour that overrides the fog colour at each presentation (the application core shows
    // its sky colour with it until the views draw the world).
    static void SetClearColor(KedoColor color);
    static int blits;
    static int scenes;
    static int stateLists;

    // What the presentation machinery holds (tests).
    struct PresentState {
        void* xfb1;
        void* xfb2;
        void* copyXFB;
        void* dispXFB;
        void* nextXFB;
        bool copyStalled;
        uint32_t blitCount;
        float brightness;
        bool skinCache;
    };
    static PresentState GetPresentState();
    const host::vi::RenderModeObj& GetRenderMode() const { return mRenderMode; }
    // Display-buffer bytes: stride x XFB height x 2.
    uint32_t GetDisplayBufferSize() const { return mBufferSize; }

private:
    void CopyOut();

    host::vi::RenderModeObj mRenderMode;
    KedoColor mClearColor{0, 0, 0, 0};
    uint32_t mClearDepth = 0xFFFFFF;
    float mBrightness = 1.0f;
    void* mBlock = nullptr;
    uint32_t mBufferSize = 0;
};

// The device's PAL mode: 448 lines drawn, copied to 528.
extern const host::vi::RenderModeObj Pal448IntDf;

// Every texture load of the renderer goes through here.
namespace host::gx {
struct TexObj;
}
void _GXLoadTexObj(host::gx::TexObj* obj, uint32_t map);
void* screenshot_malloc(uint32_t size);

// Driver end-of-run report.
void gcReportRubbish();
