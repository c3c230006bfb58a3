// gxdemo: a textured, lit, fogged test scene drawn through the graphics stand-in with GX calls
// only, shown in a window or rendered offscreen. The scene depends on the frame number alone, so
// a headless run gives the same picture every time.
//
//   gxdemo [--headless] [--frames N] [--screenshot FRAME:FILE]...
#include "GxDemoScene.h"

#include "host/gx/GLBackend.h"
#include "host/gx/GX.h"
#include "host/mtx/MTX.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gx = host::gx;

namespace {

bool ParseScreenshot(const char* arg, int& frame, std::string& path) {
    const char* colon = std::strchr(arg, ':');
    if (!colon || colon == arg || !colon[1]) return false;
    char* end = nullptr;
    long f = std::strtol(arg, &end, 10);
    if (end != colon || f < 0 || f > 1000000000) return false;
    frame = int(f);
    path = colon + 1;
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: gxdemo [--headless] [--frames N] [--screenshot FRAME:FILE]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool headless = false;
    long frames = -1;
    std::vector<std::pair<int, std::string>> shots;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--headless") {
            headless = true;
        } else if (a == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end || frames < 0) {
                std::fprintf(stderr, "gxdemo: --frames needs a count\n");
                return Usage();
            }
        } else if (a == "--screenshot" && i + 1 < argc) {
            int frame = 0;
            std::string path;
            if (!ParseScreenshot(argv[++i], frame, path)) {
                std::fprintf(stderr, "gxdemo: --screenshot needs FRAME:FILE\n");
                return Usage();
            }
            shots.emplace_back(frame, path);
        } else {
            return Usage();
        }
    }
    host::os::Init();
    host::vi::Init();
    host::vi::Configure(&host::vi::Ntsc480IntDf);
    std::string error;
    if (!headless && !gx::StartDisplay(gx::Display::Window, error)) {
        std::fprintf(stderr, "gxdemo: no window (%s); running headless\n", error.c_str());
        headless = true;
    }
    if (headless) {
        host::os::SetDeterministic(true);
        if (!gx::StartDisplay(gx::Display::Headless, error)) {
            std::fprintf(stderr, "gxdemo: %s\n", error.c_str());
            return 1;
        }
        // Without a window, an endless run would never end.
        if (frames < 0) frames = 60;
    }
    for (auto& [frame, path] : shots) gx::ScheduleScreenshot(frame, path);

    alignas(32) static uint8_t fifo[64 * 1024];
    gx::Init(fifo, sizeof fifo);
    GxDemoScene scene;

    // Two display buffers, shown alternately; the picture is copied with the fog colour as clear.
    static std::vector<uint8_t> xfb[2] = {std::vector<uint8_t>(640 * 480 * 2),
                                          std::vector<uint8_t>(640 * 480 * 2)};
    gx::SetCopyClear(GxDemoScene::kFogColor, 0xFFFFFF);
    gx::SetDispCopySrc(0, 0, 640, 480);
    gx::SetDispCopyDst(640, 480);
    gx::CopyDisp(xfb[1].data(), true);
    host::vi::SetBlack(false);
    for (int frame = 0; frames < 0 || frame < frames; ++frame) {
        if (host::os::QuitRequested()) break;
        scene.Draw(frame);
        void* target = xfb[frame & 1].data();
        gx::CopyDisp(target, true);
        gx::DrawDone();
        host::vi::SetNextFrameBuffer(target);
        host::vi::Flush();
        host::vi::WaitForRetrace();
    }
    gx::StopDisplay();
    // A screenshot asked for and not made fails the run; the display has said why.
    const std::vector<std::string>& written = gx::WrittenScreenshots();
    for (auto& [frame, path] : shots)
        if (std::find(written.begin(), written.end(), path) == written.end()) return 1;
    return 0;
}
