// The OpenGL context the back end draws with: an SDL2 window or an offscreen EGL context.
#pragma once

#include <string>

namespace host::gx {

// Invariant: at most one context exists; while it does, it is current on the game thread.
class GLContext {
public:
    enum class Kind { Window, Headless };

    // Creates and makes current an OpenGL 3.3 core context. False with a message on failure,
    // leaving nothing open.
    static bool Create(Kind kind, std::string& error);
    static void Destroy();
    static bool Exists();
    static Kind CurrentKind();

    // Window only: the drawable size in pixels (0 x 0 when headless), swap, and the event pump
    // (quit requests only; input events stay queued for the pad layer).
    static void DrawableSize(int& width, int& height);
    static void Swap();
    static void PumpEvents();
};

} // namespace host::gx
