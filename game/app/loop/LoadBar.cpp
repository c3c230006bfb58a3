#include "game/app/loop/LoadBar.h"

#include "engine/core/KedoJournal.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcOverlay2D.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/GameWorlds.h"
#include "game/views/Draw2DUtil.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"
#include "platform/disc/DVDErr.h"
#include "platform/rules/TRCManager.h"

#include <cstdio>
#include <cstring>

char LoadBar::backName[260] = "";
KedoSurface* LoadBar::mBackdrop = nullptr;
KedoSurface* LoadBar::mBarImg = nullptr;
gcSurface* LoadBar::rotDiscTex = nullptr;
Font* LoadBar::font = nullptr;
char LoadBar::text[LoadBar::kTextChars + 1] = "";
int LoadBar::len = 0;
int LoadBar::current = 0;
int LoadBar::maximum = 0;
int LoadBar::pixel = -1;
int LoadBar::redraws = 0;

// Alpha blending, depth test and writes, culling and fog off; one-to-zero blend factors.
KedoRenderState LoadBar::renderStates[9] = {{16u, 0}, {10u, 2}, {11u, 1}, {3u, 0}, {7u, 0},
                                            {38u, 0}, {1u, 1},  {17u, 0}, {}};
// The lit colour and alpha, untextured.
KedoSurfaceStage LoadBar::barBlendingStages[5] = {{2u, 0}, {1u, 2}, {5u, 0}, {4u, 2}, {}};

namespace {

// The spinner's animation: the cycle (0..16) and the time towards its next step.
int gDiscCycle = 0;
float gDiscTimer = 0.0f;
constexpr int kDiscLastCycle = 16;
constexpr float kDiscStep = 0.1f;

KedoVideo* Video() {
    return gameVisWorld ? gameVisWorld->GetVideo() : nullptr;
}

// The surface of a picture through the video device, or null with a message.
KedoSurface* UsePicture(KedoVideo* video, const char* name) {
    KedoSurface* surface = video->UseSurface(name, SURFACE_CONTEXT{});
    if (!surface) host::os::Report("LoadBar: cannot load the picture \"%s\"\n", name);
    return surface;
}

void LoadColorMap(KedoSurface* surface, uint32_t map) {
    gcSurface* gc = KedoCast<gcSurface>(surface);
    if (gc && gc->GetColorTexObj()) gcOverlay2D::LoadTexture(*gc->GetColorTexObj(), map);
}

// One strip of four screen vertices: top-left, top-right, bottom-left, bottom-right.
void Strip(float x0, float y0, float x1, float y1, const float (&u)[4], const float (&v)[4]) {
    const float xs[4] = {x0, x1, x0, x1};
    const float ys[4] = {y0, y0, y1, y1};
    gcOverlay2D::Vertex strip[4];
    for (int i = 0; i < 4; ++i) strip[i] = {xs[i], ys[i], KedoColor{255, 255, 255, 255}, u[i], v[i]};
    gcOverlay2D::Draw(gcOverlay2D::Primitive::kTriangleStrip, strip, 4, gcOverlay2D::Layout::kColourTexture);
}

} // namespace

void LoadBar::Init() {
    font = gameVisWorld ? gameVisWorld->GetDefaultFont() : nullptr;
    text[0] = '\0';
    len = 0;
    current = maximum = 0;
    pixel = -1;
    if (mBackdrop) mBackdrop->Release();
    mBackdrop = nullptr;
    if (!mBarImg) {
        if (KedoVideo* video = Video()) mBarImg = UsePicture(video, "loadingbar.tga");
    }
}

void LoadBar::Start(const char* t) {
    std::snprintf(text, sizeof text, "%s", t ? t : "");
    len = int(std::strlen(text));
    pixel = -1;
    current = 0;
    maximum = 0;
}

int LoadBar::Progress(int done, int total) {
    // Without a total there is no fraction yet: the screen shows the start.
    if (total == 0) return 0;
    return int((256LL * done) / total);
}

void LoadBar::Advance(int step, int total) {
    KedoValue::Record(gameVisWorld ? gameVisWorld->CurrentCameraCrc() : 0u, KedoValue::kUnchecked);
    current += step;
    maximum += total;
    const int p = Progress(current, maximum);
    if (p == pixel) return;
    pixel = p;
    KedoVideo* video = Video();
    KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
    if (!video || !camera) return;
    ++redraws;
    camera->BeginScene();
    // The camera's half height is negative (screen y runs down): the backdrop covers the viewport.
    const float width = 2.0f * camera->GetHalfWidth();
    const float height =
        2.0f * (camera->GetHalfHeight() < 0.0f ? -camera->GetHalfHeight() : camera->GetHalfHeight());
    if (mBackdrop) Draw2DUtil::Draw(mBackdrop, 0.0f, 0.0f, width, height);
    if (mBarImg && pixel > 0) {
        // The bar picture is revealed from the left as far as the progress goes.
        const int shown = pixel > 256 ? 256 : pixel;
        const float part = float(shown) / 256.0f;
        Draw2DUtil::DrawExt(mBarImg, kBarLeft, kBarTop, kBarWidth * part, kBarHeight, 0.0f, 0.0f,
                            float(mBarImg->GetWidth()) * part, float(mBarImg->GetHeight()));
    }
    camera->SetRenderStates(renderStates);
    camera->SetTextureStages(0, nullptr, barBlendingStages, false);
    camera->EndScene();
    video->Blit();
}

void LoadBar::BackdropName(const char* name, char* out, int size) {
    if (!name || !*name || std::strstr(name, "ulti")) {
        std::snprintf(out, size_t(size), "loadingscreen9.tga");
        return;
    }
    // The character before the first point goes with the extension.
    const char* dot = std::strchr(name, '.');
    int keep = dot ? int(dot - name) - 1 : int(std::strlen(name)) - 1;
    if (keep < 0) keep = 0;
    std::snprintf(out, size_t(size), "%.*s_loadscreen.tga", keep, name);
}

void LoadBar::SetBackdropFromMission(const char* name) {
    BackdropName(name, backName, sizeof backName);
    KedoVideo* video = Video();
    if (!video) return;
    if (KedoSurface* surface = UsePicture(video, backName)) {
        if (mBackdrop) mBackdrop->Release();
        mBackdrop = surface;
    }
}

void LoadBar::Done() {
    if (mBackdrop) mBackdrop->Release();
    if (mBarImg) mBarImg->Release();
    // The spinner's picture would otherwise outlive the video device.
    if (rotDiscTex) rotDiscTex->Release();
    mBackdrop = mBarImg = nullptr;
    rotDiscTex = nullptr;
}

void LoadBar::PrepCD() {
    KedoVideo* video = Video();
    if (!video) return;
    if (!rotDiscTex) {
        KedoSurface* surface = UsePicture(video, "RotatingDisc.gct");
        rotDiscTex = KedoCast<gcSurface>(surface);
        if (surface && !rotDiscTex) surface->Release();
        if (rotDiscTex) {
            if (rotDiscTex->GetColorTexObj()) _GXLoadTexObj(rotDiscTex->GetColorTexObj(), 0);
            if (rotDiscTex->GetAlphaTexObj()) _GXLoadTexObj(rotDiscTex->GetAlphaTexObj(), 1);
        }
    }
    if (backName[0] == '\0') return;
    if (KedoSurface* surface = UsePicture(video, backName)) {
        if (mBackdrop) mBackdrop->Release();
        mBackdrop = surface;
        LoadColorMap(mBackdrop, 0);
    }
}

void LoadBar::SpinCD() {
    RenderDisc(mBackdrop, 0.05f, 0);
    if (KedoVideo* video = Video()) video->Blit();
    TRCManager::CheckForReset(0);
}

void LoadBar::WaitCD() {
    const int32_t status = host::dvd::GetDriveStatus();
    if (status == 0 || status == 1) return; // ready or busy
    RenderDisc(mBackdrop, 0.05f, int(status));
    if (KedoVideo* video = Video()) video->Blit();
    TRCManager::CheckForReset(0);
}

int LoadBar::GetDiscCycle() {
    return gDiscCycle;
}

void LoadBar::ResetDisc() {
    gDiscCycle = 0;
    gDiscTimer = 0.0f;
}

void LoadBar::DiscCell(int cycle, float uv[4]) {
    const int column = cycle % 4;
    const int row = cycle / 4;
    uv[0] = float(column) * 0.25f;
    uv[1] = float(column + 1) * 0.25f;
    uv[2] = float(row) * 0.25f;
    uv[3] = float(row + 1) * 0.25f;
}

void RenderDisc(KedoSurface* backdrop, float dt, int status) {
    if (!backdrop || backdrop->GetWidth() != 512 || backdrop->GetHeight() != 512) return;
    if (status == 0) {
        gDiscTimer += dt;
        if (gDiscTimer > kDiscStep) {
            gDiscTimer -= kDiscStep;
            // The last step shows the cell below the atlas, which the texture's wrapping maps back
            // onto the first one.
            gDiscCycle = gDiscCycle >= kDiscLastCycle ? 0 : gDiscCycle + 1;
        }
    }
    float cell[4];
    LoadBar::DiscCell(gDiscCycle, cell);
    const float uLow = cell[0], uHigh = cell[1], vLow = cell[2], vHigh = cell[3];

    // The screen: 640 x 480 pixels, y down, no transform; whatever depth the frame holds does not
    // hide the overlay.
    gcOverlay2D::Screen(640.0f, 480.0f);
    gcOverlay2D::OverFrame();
    gcOverlay2D::Vertices(gcOverlay2D::Layout::kColourTexture);
    gcOverlay2D::Shade(gcOverlay2D::Shading::kTexture);

    // The backdrop over the whole screen.
    LoadColorMap(backdrop, 0);
    Strip(0.0f, 0.0f, 640.0f, 480.0f, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});

    // The disc's atlas cell in the top-left corner; the atlas is stored bottom row first.
    if (LoadBar::rotDiscTex) {
        gcOverlay2D::SecondStage(true);
        if (gcOverlayTexture* colour = LoadBar::rotDiscTex->GetColorTexObj())
            gcOverlay2D::LoadTexture(*colour, 0);
        if (gcOverlayTexture* alpha = LoadBar::rotDiscTex->GetAlphaTexObj())
            gcOverlay2D::LoadTexture(*alpha, 1);
        Strip(0.0f, 0.0f, 80.0f, 80.0f, {uLow, uHigh, uLow, uHigh}, {vHigh, vHigh, vLow, vLow});
    }

    for (;;) {
        const int32_t state = DVDErr::CheckDVD();
        TRCManager::CheckForReset(0);
        if (state == 0 || state == 1) break;
        host::os::PollInterrupts();
        if (host::os::QuitRequested()) break;
    }
}
