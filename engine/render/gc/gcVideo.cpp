// The console video device.
#include "engine/render/gc/gcVideo.h"

#include "engine/core/KedoAllocator.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcParticleCache.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcScreenshot.h"
#include "engine/render/gc/gcSegment.h"
#include "engine/render/gc/gcSpriteCache.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/render/gc/gcVTM.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"

#include "host/gx/GX.h"
#include "host/mtx/MTX.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gx = host::gx;
namespace vi = host::vi;

namespace {

constexpr uint16_t kTokenXfb1 = 0x1000;
constexpr uint16_t kTokenXfb2 = 0x1001;
constexpr int kCameraHeight = 480;

// PAL renders 448 lines and the display copy stretches them to 528, a factor of about 1.18. The
// seven filter weights add up to 64, which leaves the picture's brightness unchanged.
vi::RenderModeObj MakePal448() {
    vi::RenderModeObj m;
    m.tvMode = vi::kTvModePalInt;
    m.fbWidth = 640;
    m.efbHeight = 448;
    m.xfbHeight = 528;
    m.viXOrigin = 40;
    m.viYOrigin = 23;
    m.viWidth = 640;
    m.viHeight = 528;
    m.xfbMode = vi::kXfbDoubleField;
    m.fieldRendering = 0;
    m.aa = 0;
    for (auto& p : m.samplePattern) p[0] = p[1] = 6;
    static constexpr uint8_t kFilter[7] = {8, 8, 10, 12, 10, 8, 8};
    std::memcpy(m.vfilter, kFilter, sizeof kFilter);
    return m;
}

// File-level state of the presentation. The four callbacks share NextXFB, DispXFB and
// GPCopyStalled; the main thread writes only CopyXFB.
void* xfb1 = nullptr;
void* xfb2 = nullptr;
void* CopyXFB = nullptr;
void* volatile DispXFB = nullptr;
void* volatile NextXFB = nullptr;
volatile uint8_t GPCopyStalled = 0;
uint8_t bEnableSkinCache = 1;
uint32_t blitCount = 0;
float brightness = 1.0f;

alignas(32) uint8_t Fifo0data[0x40000];
gx::FifoObj* Fifo0 = nullptr;

// Texture cache regions handed out by TexRegionCallback. The constructor fills them in before it
// installs the callback.
gx::TexRegion texslot[16];
uint32_t texRegIdx = 0;

gcVideo::PresentHook gPresent = nullptr;
bool gClearOverride = false;
KedoColor gClearOverrideColor{0, 0, 0, 255};

// Runs when the graphics processor reaches the breakpoint that CopyOut set in front of a copy.
// With no finished picture waiting, the processor goes on at once; otherwise it stays held until
// PostRetrace lets it go.
void GPPreCopy() {
    if (NextXFB == nullptr) {
        gx::DisableBreakPt();
    } else {
        GPCopyStalled = 1;
    }
}

// Comes after PreRetrace in the same retrace, so the waiting buffer has already been handed to the
// display when the held copy is released.
void PostRetrace(uint32_t) {
    if (GPCopyStalled) {
        gx::DisableBreakPt();
        GPCopyStalled = 0;
    }
}

// The token is queued behind the copy, so NextXFB only ever names a buffer whose copy has
// finished. After a copy to xfb2, token 0x1001 makes xfb2 the next one to show. Other tokens
// change nothing.
void GPPostCopy(uint16_t token) {
    if (token == kTokenXfb1)
        NextXFB = xfb1;
    else if (token == kTokenXfb2)
        NextXFB = xfb2;
}

// Clearing NextXFB marks the picture as taken, which lets the next GPPreCopy pass without a stall.
void PreRetrace(uint32_t) {
    if (NextXFB != nullptr) {
        vi::SetNextFrameBuffer(NextXFB);
        vi::Flush();
        DispXFB = NextXFB;
        NextXFB = nullptr;
    }
}

// The object's user data holds the region index plus one, so zero means that none has been
// assigned yet. An object keeps its region once it has one. New objects go round the 16 regions:
// the 17th gets 16 % 16 + 1 = 1 and shares texslot[0] with the first.
gx::TexRegion* TexRegionCallback(gx::TexObj* obj, gx::TexMapID) {
    uintptr_t slot = reinterpret_cast<uintptr_t>(gx::GetTexObjUserData(obj));
    if (slot == 0) {
        slot = (texRegIdx++ % 16) + 1;
        gx::InitTexObjUserData(obj, reinterpret_cast<void*>(slot));
    }
    return &texslot[slot - 1];
}

} // namespace

const vi::RenderModeObj Pal448IntDf = MakePal448();

int gcVideo::blits = 0;
int gcVideo::scenes = 0;
int gcVideo::stateLists = 0;

gcVideo::gcVideo() {
    KedoCamera::SetVideo(this);
    // Texture stages bind the console surfaces' texture objects from now on.
    gcSurface::InstallTexObjHook();
    gClearOverride = false;

    // Television mode, with the overscan taken off NTSC's picture.
    const bool pal = palTvFormat != 0;
    gx::AdjustForOverscan(pal ? &Pal448IntDf : &vi::Ntsc480IntDf, &mRenderMode, 0, pal ? 0 : 16);

    // Two display buffers in one block.
    const uint32_t stride = (uint32_t(mRenderMode.fbWidth) + 15u) & ~15u;
    // Two bytes per pixel, with rows rounded up to 16 pixels. PAL gives 640 * 528 * 2 = 675840
    // bytes for each buffer.
    mBufferSize = stride * mRenderMode.xfbHeight * 2u;
    const uint32_t block = ((mBufferSize + 31u) * 2u) & ~63u;
    mBlock = KedoMalloc(block);
    if (!mBlock) host::os::Panic(__FILE__, __LINE__, "gcVideo: no memory for the display buffers");
    const uintptr_t base = reinterpret_cast<uintptr_t>(mBlock);
    xfb1 = reinterpret_cast<void*>((base + 31u) & ~uintptr_t(31));
    xfb2 = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(xfb1) + mBufferSize + 31u) & ~uintptr_t(31));

    vi::Init();
    vi::Configure(&mRenderMode);
    Fifo0 = gx::Init(Fifo0data, sizeof Fifo0data);

    const auto& rm = mRenderMode;
    gx::SetViewport(0.0f, 0.0f, rm.fbWidth, rm.xfbHeight, 0.0f, 1.0f);
    gx::SetScissor(0, 0, rm.fbWidth, rm.efbHeight);
    gx::SetDispCopySrc(0, 0, rm.fbWidth, rm.efbHeight);
    gx::SetDispCopyDst(rm.fbWidth, rm.xfbHeight);
    gx::SetDispCopyYScale(float(rm.xfbHeight) / float(rm.efbHeight));
    gx::SetCopyFilter(rm.aa != 0, rm.samplePattern, true, rm.vfilter);
    if (rm.aa)
        gx::SetPixelFmt(gx::PF_RGB565_Z16, gx::ZC_LINEAR);
    else
        gx::SetPixelFmt(gx::PF_RGB8_Z24, gx::ZC_LINEAR);
    gx::SetColorUpdate(true);
    gx::SetAlphaUpdate(true);
    gx::SetZMode(true, gx::LEQUAL, true);

    mClearColor = KedoColor{0, 0, 0, 0};
    mClearDepth = 0xFFFFFF;
    gx::SetCopyClear(gx::Color{0, 0, 0, 0}, mClearDepth);
    // The copy also clears the embedded frame buffer, so the first scene starts from the clear
    // colour and depth set above.
    gx::CopyDisp(xfb2, true);
    gx::SetDispCopyGamma(gx::GM_1_0);
    SetBrightness(0.5f);

    vi::SetNextFrameBuffer(xfb1);
    vi::Flush();
    vi::WaitForRetrace();
    if (rm.tvMode & 1u) vi::WaitForRetrace();

    gcResetRenderStates();
    KedoTxLight::InitTxLights(this);

    // Must agree with the calls above: xfb1 was given to the display, so the first CopyOut writes
    // xfb2. The callbacks are installed only after this, since they act on these variables from
    // their first call.
    DispXFB = xfb1;
    CopyXFB = xfb2;
    NextXFB = nullptr;
    GPCopyStalled = 0;
    blitCount = 0;
    bEnableSkinCache = 1;
    gx::DrawDone();

    vi::SetPreRetraceCallback(PreRetrace);
    vi::SetPostRetraceCallback(PostRetrace);
    gx::SetDrawSyncCallback(GPPostCopy);
    gx::SetBreakPtCallback(GPPreCopy);

    // Each region pairs two 32 KB banks, one in each half of the 1 MB texture memory. Region 15
    // uses 0x78000 and 0xF8000, the last bank of each half.
    for (uint32_t i = 0; i < 16; ++i)
        gx::InitTexCacheRegion(&texslot[i], false, i * 0x8000u, gx::TEXCACHE_32K, 0x80000u + i * 0x8000u,
                               gx::TEXCACHE_32K);
    texRegIdx = 0;
    gx::SetTexRegionCallback(TexRegionCallback);
    gcVTMReset();
}

gcVideo::~gcVideo() {
    gcVTMCleanUp();
    // Nothing may still point at the display buffers once they are freed.
    gx::DisableBreakPt();
    // The callbacks go before the block is freed; a late retrace could otherwise hand a freed
    // buffer to the display.
    vi::SetPreRetraceCallback(nullptr);
    vi::SetPostRetraceCallback(nullptr);
    gx::SetDrawSyncCallback(nullptr);
    gx::SetBreakPtCallback(nullptr);
    gx::SetTexRegionCallback(nullptr);
    vi::SetNextFrameBuffer(nullptr);
    vi::Flush();
    KedoFree(mBlock);
    xfb1 = xfb2 = CopyXFB = nullptr;
    DispXFB = nullptr;
    NextXFB = nullptr;
    GPCopyStalled = 0;
    if (KedoCamera::mVideo == this) KedoCamera::SetVideo(nullptr);
}

// The reference points to one static object that the next call overwrites, so copy it to keep it.
// The height is that of the rendered picture, not of the display buffer.
const KedoVideoMode& gcVideo::GetVideoMode() {
    static KedoVideoMode mode;
    mode = KedoVideoMode{};
    mode.width = mRenderMode.fbWidth;
    mode.height = mRenderMode.efbHeight;
    return mode;
}

KedoLight* gcVideo::CreateLight(const KedoLightDescriptor& desc) {
    return new (false) gcLight(desc);
}

// Writes at most max entries and returns how many it wrote, so a result equal to max can mean that
// more lights exist.
int gcVideo::GetEnabledLights(KedoLight** lights, int max) {
    const gcLight::EnabledList list = gcLight::GetEnabledList();
    int n = 0;
    for (; n < list.count && n < max; ++n) lights[n] = list.lights[n];
    return n;
}

int gcVideo::GetActiveLights(KedoLight** lights, int max) {
    const gcLight::ActiveList& list = gcLight::GetActiveList();
    int n = 0;
    for (; n < list.count && n < max; ++n) lights[n] = list.lights[n];
    return n;
}

KedoCamera* gcVideo::CreateCamera(float nearPlane, float farPlane, float fov, float zoom) {
    return new (false) gcCamera(mRenderMode.fbWidth, kCameraHeight, nearPlane, farPlane, fov, zoom);
}

KedoSurface* gcVideo::UseSurface(const char* name, const SURFACE_CONTEXT& context) {
    return gcSurface::GetSurface(name, &context);
}

KedoSurface* gcVideo::MakeSurface(int width, int height, const SURFACE_CONTEXT& context) {
    return new (false) gcSurface(width, height, &context);
}

KedoSegment* gcVideo::CreateSegment(const KedoSegmenData& data) {
    return new (false) gcSegment(data);
}

KedoMaterial* gcVideo::CreateMaterial(const KedoMaterialDesc& desc) {
    return gcMaterials::CreateMaterial(desc);
}

KedoParticleCache* gcVideo::CreateParticleCache(const char* texture, KedoRenderBlendMode mode) {
    return new (false) gcParticleCache(this, texture, mode);
}

KedoSpriteCache* gcVideo::CreateSpriteCache(const char* texture, float width, float height) {
    return new (false) gcSpriteCache(this, texture, width, height);
}

void gcVideo::SetRenderStates(KedoRenderState* list) {
    ++stateLists;
    SetDefaultRenderState(list);
}

void gcVideo::BeginScene(KedoCamera*) {
    ++scenes;
}

void gcVideo::EndScene(KedoCamera*) {}

// Returns null when the terrain reports that it is not usable; the failed object is released here,
// so the caller has nothing to clean up.
KedoTerrain* gcVideo::CreateTerrain(char* name) {
    auto* terrain = new (false) gcTerrainObj(this, name);
    if (!terrain->Ok()) {
        terrain->Release();
        return nullptr;
    }
    return terrain;
}

// Maps 0..1 to a filter factor of 0..2, with 0.5 as neutral. A NaN passes both range checks, fails
// the comparison with itself and becomes 0.5. The next Blit applies the new value.
void gcVideo::SetBrightness(float b) {
    const float clamped = b < 0.0f ? 0.0f : b > 1.0f ? 1.0f : b;
    mBrightness = 2.0f * (clamped == clamped ? clamped : 0.5f);
    brightness = mBrightness;
}

void gcVideo::CPUGPUSync() {
    gx::DrawDone();
}

// Takes effect with the next copy that clears, so the colour appears one copy later than the call.
void gcVideo::BlitFill(KedoColor color) {
    mClearColor = color;
    gx::SetCopyClear(gx::Color{color.r, color.g, color.b, color.a}, mClearDepth);
}

// Steps shared by presentation and the immediate clear: wait for the previous frame, hold the
// processor before the copy until the waiting buffer is on screen, copy, mark it, switch buffers.
void gcVideo::CopyOut() {
    // Pairs with SetDrawDone at the end of the previous CopyOut, so the processor never falls more
    // than one frame behind.
    gx::WaitDrawDone();
    void* writePtr = nullptr;
    // The write pointer marks the end of what is queued so far. A breakpoint there lets the
    // frame's drawing run to its end and holds only the copy that follows.
    gx::GetFifoPtrs(gx::GetCPUFifo(), nullptr, &writePtr);
    gx::EnableBreakPt(writePtr);
    host::os::PollInterrupts();
    // The stand-in executes a copy as soon as it is issued, so a processor held at the breakpoint
    // is waited for here; otherwise the copy would land in the buffer on screen.
    for (int retraces = 0; GPCopyStalled && retraces < 4; ++retraces) vi::WaitForRetrace();
    // After four retraces the processor is released by hand, so a display that takes no buffer
    // cannot hang the game.
    if (GPCopyStalled) {
        gx::DisableBreakPt();
        GPCopyStalled = 0;
    }
    SCREENSHOTService(CopyXFB, mBufferSize, screenshot_malloc, KedoFree);
    // The clear that goes with the copy resets depth only while depth writes are enabled, and the
    // last material drawn may have turned them off.
    SetRenderState(kRenderStateZWrite, 1);
    gx::CopyDisp(CopyXFB, true);
    // Queued after the copy so that GPPostCopy hears of the buffer only when it is complete. The
    // token must be chosen before CopyXFB is switched below.
    gx::SetDrawSync(CopyXFB == xfb1 ? kTokenXfb1 : kTokenXfb2);
    gx::SetDrawDone();
    CopyXFB = CopyXFB == xfb1 ? xfb2 : xfb1;
    host::os::PollInterrupts();
}

void gcVideo::Blit() {
    ++blits;
    if (gClearOverride)
        gx::SetCopyClear(gx::Color{gClearOverrideColor.r, gClearOverrideColor.g, gClearOverrideColor.b,
                                   gClearOverrideColor.a},
                         0xFFFFFF);
    else
        ResetCopyClearColor();
    // Brightness is applied by scaling the copy filter's weights. At 1.5 a weight of 12 becomes
    // 18; fractions are cut off, so at 1.3 a weight of 8 becomes 10.
    uint8_t scaled[7];
    for (int i = 0; i < 7; ++i) scaled[i] = uint8_t(float(mRenderMode.vfilter[i]) * mBrightness);
    gx::SetCopyFilter(mRenderMode.aa != 0, mRenderMode.samplePattern, true, scaled);
    // The screen stays black until the first Blit after construction.
    if (blitCount++ == 0) {
        vi::SetBlack(false);
        vi::Flush();
    }
    CopyOut();
    gcBuffer::StartFrame();
    if (bEnableSkinCache) gcCamera::InvalidateSkinCache();
    // Puts the unscaled weights back, so copies made outside Blit, such as those of
    // ClearScreenImmediate, are not brightened or darkened.
    gx::SetCopyFilter(mRenderMode.aa != 0, mRenderMode.samplePattern, true, mRenderMode.vfilter);
    if (gPresent) gPresent();
}

void gcVideo::ClearScreenImmediate(KedoColor color) {
    BlitFill(color);
    vi::SetBlack(false);
    vi::Flush();
    // Each copy writes out the old contents and only then clears. Starting at xfb2, the first pass
    // still copies the old picture, the second puts the colour in xfb1 and the third in xfb2, so
    // both buffers end up filled.
    for (int i = 0; i < 3; ++i) CopyOut();
}

// Texture transfers are finished first, then the processor is drained. From here until PostLoad,
// Blit no longer invalidates the skin cache.
void gcVideo::PreLoad() {
    gcVTMPreLoad();
    bEnableSkinCache = 0;
    gx::WaitDrawDone();
}

void gcVideo::PostLoad() {
    bEnableSkinCache = 1;
}

// Leaves skin cache invalidation off as PreLoad does; PostLoad turns it on again.
void gcVideo::PreDump() {
    gcVTMPreDump();
    bEnableSkinCache = 0;
    gx::WaitDrawDone();
}

// The hook runs at the end of each Blit, after the buffers have been switched. Null removes it.
void gcVideo::SetPresentHook(PresentHook hook) {
    gPresent = hook;
}

// The override lasts until a new gcVideo is constructed. Each Blit sets it again, so a colour
// given to BlitFill in between does not survive the next Blit.
void gcVideo::SetClearColor(KedoColor color) {
    gClearOverride = true;
    gClearOverrideColor = color;
    gx::SetCopyClear(gx::Color{color.r, color.g, color.b, color.a}, 0xFFFFFF);
}

gcVideo::PresentState gcVideo::GetPresentState() {
    return PresentState{xfb1,      xfb2,       CopyXFB,
                        DispXFB,   NextXFB,    GPCopyStalled != 0,
                        blitCount, brightness, bEnableSkinCache != 0};
}

void _GXLoadTexObj(gx::TexObj* obj, uint32_t map) {
    gx::LoadTexObj(obj, gx::TexMapID(map));
}

// Gives SCREENSHOTService an allocator whose blocks match the KedoFree that CopyOut passes along
// with it.
void* screenshot_malloc(uint32_t size) {
    return KedoMalloc(size);
}

void gcReportRubbish() {}
