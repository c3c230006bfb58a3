/*
 * Opens SDL2 once with dlopen and fills a single table of function pointers. The table is
 * published through gLoaded only after the last entry has been found; any failure leaves gLoaded
 * null and a message in gFailure.
 */
#include "host/os/SdlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace host::os {

namespace {

#define KEDO_SDL_TEXT2(x) #x
// Two steps are needed so that SDL_MAJOR_VERSION is expanded before it becomes text: 2 gives
// "libSDL2-2.0.so.0".
#define KEDO_SDL_TEXT(x) KEDO_SDL_TEXT2(x)

// The library of the major version the host was built against: its interface is the one the
// headers describe.
constexpr const char* kSdl = "libSDL2-" KEDO_SDL_TEXT(SDL_MAJOR_VERSION) ".0.so.0";

SdlLibrary gLibrary;
const SdlLibrary* gLoaded = nullptr;
std::string gFailure;
std::once_flag gOnce;

void Load() {
    void* library = dlopen(kSdl, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        gFailure = std::string("SDL2 cannot be loaded (") + (why ? why : kSdl) + ")";
        return;
    }
#define KEDO_SDL_RESOLVE(name)                                                                               \
    gLibrary.name = reinterpret_cast<decltype(gLibrary.name)>(dlsym(library, #name));                        \
    if (!gLibrary.name) {                                                                                    \
        gFailure = std::string("SDL2 cannot be loaded (") + kSdl + " has no " #name ")";                     \
        return;                                                                                              \
    }
    KEDO_SDL_ENTRIES(KEDO_SDL_RESOLVE)
#undef KEDO_SDL_RESOLVE
    gLoaded = &gLibrary;
}

} // namespace

const SdlLibrary* SdlLibrary::Get() {
    // Load returns normally on failure too, so a failed load is final and is not tried again.
    std::call_once(gOnce, Load);
    return gLoaded;
}

const std::string& SdlLibrary::LoadFailure() {
    return gFailure;
}

} // namespace host::os
