#include "host/os/SdlLibrary.h"

#include <gtest/gtest.h>

namespace {

using host::os::SdlLibrary;

// SDL2 is a build dependency, so the table must come whole: a missing or misspelt entry would
// only show once a player opens a window or plugs in a controller.
TEST(SdlLibraryTest, LoadsEveryEntryOnce) {
    const SdlLibrary* sdl = SdlLibrary::Get();
    ASSERT_NE(sdl, nullptr) << SdlLibrary::LoadFailure();
    EXPECT_EQ(SdlLibrary::LoadFailure(), "");
#define KEDO_SDL_CHECK(name) EXPECT_NE(sdl->name, nullptr) << #name;
    KEDO_SDL_ENTRIES(KEDO_SDL_CHECK)
#undef KEDO_SDL_CHECK
    EXPECT_EQ(SdlLibrary::Get(), sdl);
}

// The entries are the library's own: a subsystem started through them is seen as started.
TEST(SdlLibraryTest, EntriesDriveTheLibrary) {
    const SdlLibrary* sdl = SdlLibrary::Get();
    ASSERT_NE(sdl, nullptr) << SdlLibrary::LoadFailure();
    ASSERT_EQ(sdl->SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << sdl->SDL_GetError();
    EXPECT_NE(sdl->SDL_WasInit(SDL_INIT_EVENTS), 0u);
    sdl->SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_EQ(sdl->SDL_WasInit(SDL_INIT_EVENTS), 0u);
    sdl->SDL_Quit();
}

} // namespace
