#include "engine/render/gc/gcVideo.h"

#include "engine/render/gc/gcLight.h"

#include "host/gx/GX.h"
#include "host/mtx/MTX.h"
#include "host/vi/VI.h"

#include <cstdint>

namespace {

constexpr uint16_t kWidth = 640;
constexpr uint16_t kHeight = 480;

gcVideo::PresentHook gPresent = nullptr;
KedoColor gClear{0, 0, 0, 255};
bool gStarted = false;

// The graphics FIFO and the two external frame buffers (4:2:2, two bytes a pixel).
alignas(32) uint8_t gFifo[64 * 1024];
alignas(32) uint8_t gFrameBuffers[2][kWidth * kHeight * 2];
int gDrawBuffer = 0;

void StartDevice() {
    if (gStarted) return;
    gStarted = true;
    host::vi::Init();
    host::vi::Configure(&host::vi::Ntsc480IntDf);
    host::gx::Init(gFifo, sizeof gFifo);
    host::gx::SetViewport(0.0f, 0.0f, kWidth, kHeight, 0.0f, 1.0f);
    host::gx::SetScissor(0, 0, kWidth, kHeight);
    host::gx::SetDispCopySrc(0, 0, kWidth, kHeight);
    host::gx::SetDispCopyDst(kWidth, kHeight);
}

} // namespace

int gcVideo::blits = 0;
int gcVideo::scenes = 0;
int gcVideo::stateLists = 0;

gcVideo::gcVideo() {
    KedoCamera::SetVideo(this);
}

KedoCamera* gcVideo::CreateCamera(float nearPlane, float farPlane, float fov, float zoom) {
    return new (false) gcCamera(kWidth, kHeight, nearPlane, farPlane, fov, zoom);
}

KedoLight* gcVideo::CreateLight(const KedoLightDescriptor& desc) {
    return new (false) gcLight(desc);
}

void gcVideo::Blit() {
    ++blits;
    gcCamera::InvalidateSkinCache();
    StartDevice();
    // Copy the picture out, clearing the frame for the next one, and show it from the next retrace.
    host::gx::SetCopyClear(host::gx::Color{gClear.r, gClear.g, gClear.b, gClear.a}, 0x00FFFFFF);
    void* xfb = gFrameBuffers[gDrawBuffer];
    host::gx::CopyDisp(xfb, true);
    host::gx::DrawDone();
    host::vi::SetNextFrameBuffer(xfb);
    host::vi::SetBlack(false);
    host::vi::Flush();
    gDrawBuffer ^= 1;
    if (gPresent) gPresent();
}

void gcVideo::BeginScene(KedoCamera*) {
    ++scenes;
    StartDevice();
}

void gcVideo::EndScene(KedoCamera*) {}

void gcVideo::SetRenderStates(KedoRenderState*) {
    ++stateLists;
}

void gcVideo::SetPresentHook(PresentHook hook) {
    gPresent = hook;
}

void gcVideo::SetClearColor(KedoColor color) {
    gClear = color;
}

void gcDraw2D::FillRect(float x, float y, float width, float height, KedoColor color) {
    namespace gx = host::gx;
    StartDevice();
    host::mtx::Mtx44 projection;
    host::mtx::Ortho(projection, 0.0f, float(kHeight), 0.0f, float(kWidth), 0.0f, 1.0f);
    gx::SetProjection(projection, gx::ORTHOGRAPHIC);
    host::mtx::Mtx identity;
    host::mtx::Identity(identity);
    gx::LoadPosMtxImm(identity, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_CLR0, gx::DIRECT);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::F32, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
    gx::SetNumChans(1);
    gx::SetChanCtrl(gx::COLOR0A0, false, gx::SRC_REG, gx::SRC_VTX, 0, gx::DF_NONE, gx::AF_NONE);
    gx::SetNumTexGens(0);
    gx::SetNumTevStages(1);
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR0A0);
    gx::SetTevOp(gx::TEVSTAGE0, gx::PASSCLR);
    gx::SetBlendMode(gx::BM_NONE, gx::BL_ONE, gx::BL_ZERO, gx::LO_CLEAR);
    gx::SetZMode(false, gx::ALWAYS, false);
    gx::SetCullMode(gx::CULL_NONE);
    gx::Begin(gx::QUADS, gx::VTXFMT0, 4);
    const float xs[4] = {x, x + width, x + width, x};
    const float ys[4] = {y, y, y + height, y + height};
    for (int i = 0; i < 4; ++i) {
        gx::Position3f32(xs[i], ys[i], 0.0f);
        gx::Color4u8(color.r, color.g, color.b, color.a);
    }
    gx::End();
}

void gcReportRubbish() {}
void gcBufferFlush() {}
