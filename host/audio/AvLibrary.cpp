#include "host/audio/AvLibrary.h"

#include "host/os/OS.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace host::audio {

namespace {

#define KEDO_AV_TEXT2(x) #x
#define KEDO_AV_TEXT(x) KEDO_AV_TEXT2(x)

// The libraries of the major versions the host was built against: their interfaces are the ones
// the headers describe.
constexpr const char* kAvUtil = "libavutil.so." KEDO_AV_TEXT(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvCodec = "libavcodec.so." KEDO_AV_TEXT(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvFormat = "libavformat.so." KEDO_AV_TEXT(LIBAVFORMAT_VERSION_MAJOR);
constexpr const char* kSwResample = "libswresample.so." KEDO_AV_TEXT(LIBSWRESAMPLE_VERSION_MAJOR);
constexpr const char* kSwScale = "libswscale.so." KEDO_AV_TEXT(LIBSWSCALE_VERSION_MAJOR);

AvLibrary gLibrary;
std::atomic<const AvLibrary*> gLoaded{nullptr};
std::once_flag gOnce;
std::thread gAhead;

template <typename F>
bool Resolve(void* library, const char* name, F& entry, std::string& missing) {
    entry = reinterpret_cast<F>(dlsym(library, name));
    if (!entry) missing = name;
    return entry != nullptr;
}

void Load() {
    std::string missing;
    bool ok = true;
    void* library = nullptr;
    auto open = [&](const char* file) {
        library = ok ? dlopen(file, RTLD_LAZY | RTLD_LOCAL) : nullptr;
        if (ok && !library) missing = file;
        ok = ok && library;
    };
#define KEDO_AV_RESOLVE(name) ok = ok && Resolve(library, #name, gLibrary.name, missing);
    open(kAvUtil);
    KEDO_AVUTIL_ENTRIES(KEDO_AV_RESOLVE)
    open(kAvCodec);
    KEDO_AVCODEC_ENTRIES(KEDO_AV_RESOLVE)
    open(kAvFormat);
    KEDO_AVFORMAT_ENTRIES(KEDO_AV_RESOLVE)
    open(kSwResample);
    KEDO_SWRESAMPLE_ENTRIES(KEDO_AV_RESOLVE)
    open(kSwScale);
    KEDO_SWSCALE_ENTRIES(KEDO_AV_RESOLVE)
#undef KEDO_AV_RESOLVE
    if (!ok) {
        host::os::Report("av: cannot load FFmpeg (%s missing); sound tracks and movies cannot be decoded\n",
                         missing.c_str());
        return;
    }
    // FFmpeg's warnings (a format found "with low score, misdetection possible") are the library
    // talking to itself; the players report what they cannot play in their own words.
    gLibrary.av_log_set_level(AV_LOG_ERROR);
    gLoaded.store(&gLibrary, std::memory_order_release);
}

} // namespace

const AvLibrary* AvLibrary::Get() {
    if (const AvLibrary* loaded = gLoaded.load(std::memory_order_acquire)) return loaded;
    std::call_once(gOnce, Load);
    return gLoaded.load(std::memory_order_acquire);
}

void AvLibrary::LoadAhead() {
    if (gLoaded.load(std::memory_order_acquire)) return;
    static std::once_flag started;
    std::call_once(started, [] {
        gAhead = std::thread([] { Get(); });
        // Before static destruction: a thread still joinable then would end the program, and
        // one still loading must not meet the libraries' destructors.
        std::atexit([] {
            if (gAhead.joinable()) gAhead.join();
        });
    });
}

} // namespace host::audio
