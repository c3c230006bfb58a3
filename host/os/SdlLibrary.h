// SDL2's entry points for windows, game controllers and the sound device, taken from its shared
// library the first time one of them is wanted instead of linked: SDL2 brings in some thirty
// libraries of its own (X11, Wayland, PulseAudio, ALSA, D-Bus and theirs), whose loading and
// relocation cost every start of the program before main, although a headless run, the tools and
// most tests never open a window, a controller or a sound device.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace host::os {

// Every SDL function the host calls.
#define KEDO_SDL_ENTRIES(X)                                                                                  \
    X(SDL_CloseAudioDevice)                                                                                  \
    X(SDL_CreateWindow)                                                                                      \
    X(SDL_DestroyWindow)                                                                                     \
    X(SDL_GL_CreateContext)                                                                                  \
    X(SDL_GL_DeleteContext)                                                                                  \
    X(SDL_GL_GetDrawableSize)                                                                                \
    X(SDL_GL_MakeCurrent)                                                                                    \
    X(SDL_GL_SetAttribute)                                                                                   \
    X(SDL_GL_SetSwapInterval)                                                                                \
    X(SDL_GL_SwapWindow)                                                                                     \
    X(SDL_GameControllerClose)                                                                               \
    X(SDL_GameControllerGetAttached)                                                                         \
    X(SDL_GameControllerGetAxis)                                                                             \
    X(SDL_GameControllerGetButton)                                                                           \
    X(SDL_GameControllerGetJoystick)                                                                         \
    X(SDL_GameControllerOpen)                                                                                \
    X(SDL_GameControllerRumble)                                                                              \
    X(SDL_GameControllerUpdate)                                                                              \
    X(SDL_GetError)                                                                                          \
    X(SDL_GetKeyboardFocus)                                                                                  \
    X(SDL_GetKeyboardState)                                                                                  \
    X(SDL_InitSubSystem)                                                                                     \
    X(SDL_IsGameController)                                                                                  \
    X(SDL_JoystickGetDeviceInstanceID)                                                                       \
    X(SDL_JoystickInstanceID)                                                                                \
    X(SDL_NumJoysticks)                                                                                      \
    X(SDL_OpenAudioDevice)                                                                                   \
    X(SDL_PauseAudioDevice)                                                                                  \
    X(SDL_PeepEvents)                                                                                        \
    X(SDL_PumpEvents)                                                                                        \
    X(SDL_Quit)                                                                                              \
    X(SDL_QuitSubSystem)                                                                                     \
    X(SDL_WasInit)

// Invariants: once Get() has returned a table, every entry in it is set and stays valid until the
// program ends (the library is never unloaded, as SDL's video keeps the GL driver it loaded).
class SdlLibrary {
public:
#define KEDO_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    KEDO_SDL_ENTRIES(KEDO_SDL_MEMBER)
#undef KEDO_SDL_MEMBER

    // The entry points, loaded by the first call (later calls, from any thread, wait for it). Null
    // when the library or one of its entries is missing; LoadFailure() then says which.
    static const SdlLibrary* Get();

    // Why Get() gave null ("" while it has not, or has not been called).
    static const std::string& LoadFailure();
};

} // namespace host::os
