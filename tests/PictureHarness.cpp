// The picture harnesses' shared start-up, command line and screenshot check.
#include "tests/PictureHarness.h"

#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcVideo.h"
#include "game/app/loop/GameMain.h"
#include "host/audio/Output.h"
#include "host/dvd/DVD.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// At file level because the present hook is a plain function with no harness passed to it; the
// count is therefore shared by the whole process.
int gFrameLimit = 0;
int gFrames = 0;

// With a limit of 3 the third presented frame asks to quit. It is a request, so GameMain can
// return and Run can still check the screenshots.
void PresentFrame() {
    host::vi::Flush();
    host::vi::WaitForRetrace();
    if (++gFrames >= gFrameLimit) host::os::RequestQuit();
}

// The whole text must be used up: "12x" stops at the x and fails, as do an empty text, an
// overflowing number, "0" and "-3". out may have been changed even when the result is false.
bool ParseCount(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out > 0;
}

} // namespace

// The pointers are kept, not copied, so the strings must outlive the harness.
PictureHarness::PictureHarness(const char* name, const char* args, const char* mission, const char* flag)
    : name(name), args(args), mission(mission), flag(flag) {}

int PictureHarness::Usage(const char* why) const {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", name, why, name, args);
    return 2;
}

int PictureHarness::Start(int argc, char** argv) {
    if (argc < 4) return Usage("a disc, a frame count and at least one screenshot are needed");
    host::os::Init();
    const std::string disc = argv[1];
    if (!ParseCount(argv[2], gFrameLimit)) return Usage("the frame count must be a whole number above 0");
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (flag && arg == flag) {
            flagGiven = true;
            continue;
        }
        // Splits at the first colon, so the file name may hold more of them: "120:a:b.png" is
        // frame 120 and file "a:b.png".
        const size_t colon = arg.find(':');
        int frame = 0;
        if (colon == std::string_view::npos || colon + 1 == arg.size() ||
            !ParseCount(arg.substr(0, colon), frame))
            return Usage("a screenshot is FRAME:FILE");
        // The same string is scheduled and kept, because Run later looks for it by exact match
        // among the written ones.
        shots.emplace_back(arg.substr(colon + 1));
        host::gx::ScheduleScreenshot(frame, shots.back());
    }
    if (!host::dvd::Mount(disc, "")) {
        std::fprintf(stderr, "%s: cannot read the disc folder '%s'\n", name, disc.c_str());
        return 2;
    }
    std::string error;
    if (!host::gx::StartDisplay(host::gx::Display::Headless, error)) {
        std::fprintf(stderr, "%s: no offscreen display: %s\n", name, error.c_str());
        return 1;
    }
    host::os::SetDeterministic(true);
    host::gx::DrawPicturesOnlyForScreenshots(true);
    host::audio::StartOutput(host::audio::Output::Discard, "", error);
    host::pad::StartDevices(false);
    KedoStartup::InitEngine();
    // Frames count towards the limit only from here on.
    gcVideo::SetPresentHook(PresentFrame);
    return 0;
}

int PictureHarness::Run() {
    // GameMain takes writable char pointers, so the names are copied into strings that live until
    // it returns.
    std::string program = name;
    std::string world = mission;
    char* gameArgs[] = {program.data(), world.data()};
    int result = GameMain(2, gameArgs);

    host::pad::StopDevices();
    host::audio::StopOutput();
    host::gx::StopDisplay();
    const std::vector<std::string>& written = host::gx::WrittenScreenshots();
    for (const std::string& shot : shots) {
        // A shot scheduled beyond the frame limit, such as frame 500 of a 300-frame run, ends up
        // here and turns the result into 1; otherwise GameMain's own result stands.
        if (std::find(written.begin(), written.end(), shot) == written.end()) {
            std::fprintf(stderr, "%s: screenshot %s was not written\n", name, shot.c_str());
            result = 1;
        }
    }
    return result;
}
