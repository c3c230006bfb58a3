// The OpenGL context the back end draws with: an SDL2 window or an offscreen EGL context.
#pragma once

#include <string>

namespace host::gx {

// Invariant: at most one context to draw with exists; while it does, it is current on the game
// thread. (An offscreen context made ahead is current on no thread until Create takes it.)
class GLContext {
public:
    enum class Kind { Window, Headless };

    // Creates and makes current an OpenGL 3.3 core context. False with a message on failure,
    // leaving nothing open.
    static bool Create(Kind kind, std::string& error);
    // Starts making the offscreen context on a thread of its own and returns at once: the driver
    // loads and initialises while the caller goes on with its own start-up, and the next
    // Create(Headless), on the thread that will draw, takes that context (or its failure) and
    // makes it current there. The same thread then sets up the shader compiler with a context of
    // its own, which stays until Destroy, so that the first program the game builds does not pay
    // for it. Does nothing when a context exists or is already being made.
    static void PrepareHeadless();
    // Whether an offscreen context made ahead (or its failure) waits to be taken by Create.
    static bool MadeAhead();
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
