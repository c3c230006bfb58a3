#include "game/app/loop/LoadBar.h"

#include "engine/core/KedoJournal.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/GameWorlds.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"
#include "platform/disc/DVDErr.h"
#include "platform/rules/TRCManager.h"

#include <cstdio>
#include <cstring>

char LoadBar::backName[260] = "";
KedoSurface* LoadBar::mBackdrop = nullptr;
KedoSurface* LoadBar::mBarImg = nullptr;
Font* LoadBar::font = nullptr;
char LoadBar::text[LoadBar::kTextChars + 1] = "";
int LoadBar::len = 0;
int LoadBar::current = 0;
int LoadBar::maximum = 0;
int LoadBar::pixel = -1;
int LoadBar::redraws = 0;

namespace {

KedoRenderState* BarStates() {
    static const int32_t pairs[][2] = {{16, 0}, {10, 2}, {11, 1}, {3, 0}, {7, 0},
                                       {38, 0}, {1, 1},  {17, 0}, {0, 0}};
    static KedoRenderState list[9];
    for (int i = 0; i < 9; ++i) list[i] = KedoRenderState(KedoRenderStatesTypes(pairs[i][0]), pairs[i][1]);
    return list;
}

KedoVideo* Video() {
    return gameVisWorld ? gameVisWorld->GetVideo() : nullptr;
}

} // namespace

void LoadBar::Init() {
    font = gameVisWorld ? gameVisWorld->GetDefaultFont() : nullptr;
    text[0] = '\0';
    len = 0;
    current = maximum = 0;
    pixel = -1;
    if (!mBarImg && Video()) mBarImg = Video()->UseSurface("loadingbar.tga", SURFACE_CONTEXT{});
}

void LoadBar::Start(const char* t) {
    std::snprintf(text, sizeof text, "%s", t ? t : "");
    len = int(std::strlen(text));
    pixel = -1;
    current = 0;
    maximum = 0;
}

void LoadBar::Advance(int step, int total) {
    KedoValue::Record(gameVisWorld ? gameVisWorld->CurrentCameraCrc() : 0u, KedoValue::kUnchecked);
    current += step;
    maximum += total;
    // Without a total there is no fraction to show; the first draw still happens (p = 0).
    long long p = maximum > 0 ? (256LL * current) / maximum : 0;
    if (p == pixel) return;
    pixel = int(p);
    KedoVideo* video = Video();
    KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
    if (!video || !camera) return;
    ++redraws;
    video->BeginScene(camera);
    // The backdrop pictures have no reader yet: a plain backdrop stands in for them. The bar itself
    // shows the progress (frame, then the filled part).
    gcVideo::SetClearColor(KedoColor(0, 0, 0, 255));
    gcDraw2D::FillRect(0.0f, 0.0f, 640.0f, 480.0f, KedoColor(16, 24, 40, 255));
    video->SetRenderStates(BarStates());
    gcDraw2D::FillRect(118.0f, 398.0f, 404.0f, 20.0f, KedoColor(200, 200, 200, 255));
    gcDraw2D::FillRect(120.0f, 400.0f, 400.0f, 16.0f, KedoColor(30, 30, 30, 255));
    gcDraw2D::FillRect(120.0f, 400.0f, 400.0f * float(pixel > 256 ? 256 : pixel) / 256.0f, 16.0f,
                       KedoColor(60, 170, 80, 255));
    video->EndScene(camera);
    video->Blit();
}

void LoadBar::BackdropName(const char* name, char* out, int size) {
    if (!name || !*name || std::strstr(name, "ulti")) {
        std::snprintf(out, size_t(size), "loadingscreen9.tga");
        return;
    }
    const char* dot = std::strchr(name, '.');
    int keep = dot ? int(dot - name) - 1 : int(std::strlen(name)) - 1;
    if (keep < 0) keep = 0;
    std::snprintf(out, size_t(size), "%.*s_loadscreen.tga", keep, name);
}

void LoadBar::SetBackdropFromMission(const char* name) {
    BackdropName(name, backName, sizeof backName);
    if (KedoVideo* video = Video()) {
        KedoSurface* surface = video->UseSurface(backName, SURFACE_CONTEXT{});
        if (mBackdrop) mBackdrop->Release();
        mBackdrop = surface;
    }
}

void LoadBar::Done() {
    if (mBackdrop) mBackdrop->Release();
    if (mBarImg) mBarImg->Release();
    mBackdrop = mBarImg = nullptr;
}

namespace {
int gDiscCycle = 0;
float gDiscTimer = 0.0f;
constexpr int kDiscCells = 16;
} // namespace

void LoadBar::PrepCD() {
    // The spinner's picture and the backdrop reload need the texture paging of the console driver;
    // until it exists the backdrop stays as loaded and the disc is drawn plain.
}

void LoadBar::SpinCD() {
    RenderDisc(mBackdrop, 0.05f, 0);
    if (KedoVideo* video = Video()) video->Blit();
    TRCManager::CheckForReset(0);
}

void LoadBar::WaitCD() {
    int32_t status = host::dvd::GetDriveStatus();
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
    int column = cycle % 4;
    int row = cycle / 4;
    uv[0] = float(column) * 0.25f;
    uv[1] = float(column + 1) * 0.25f;
    uv[2] = float(row) * 0.25f;
    uv[3] = float(row + 1) * 0.25f;
}

void RenderDisc(KedoSurface* backdrop, float dt, int status) {
    if (!backdrop || backdrop->GetWidth() != 512 || backdrop->GetHeight() != 512) return;
    if (status == 0) {
        gDiscTimer += dt;
        if (gDiscTimer > 0.1f) {
            gDiscTimer -= 0.1f;
            // Sixteen cells: a seventeenth step would show a cell below the atlas.
            gDiscCycle = (gDiscCycle + 1) % kDiscCells;
        }
    }
    gcDraw2D::FillRect(0.0f, 0.0f, 640.0f, 480.0f, KedoColor(16, 24, 40, 255));
    // The disc turns by its cell: a plain square whose shade follows the cell until the disc
    // picture can be drawn.
    uint8_t shade = uint8_t(96 + gDiscCycle * 8);
    gcDraw2D::FillRect(0.0f, 0.0f, 80.0f, 80.0f, KedoColor(shade, shade, shade, 255));
    for (;;) {
        int32_t state = DVDErr::CheckDVD();
        TRCManager::CheckForReset(0);
        if (state == 0 || state == 1) break;
        host::os::PollInterrupts();
        if (host::os::QuitRequested()) break;
    }
}
