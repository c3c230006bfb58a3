// SDL2 windows and EGL surfaceless contexts. Windows are SDL's; offscreen contexts need no display
// server, which is what lets tests and CI render real pictures.
#include "host/gx/GLContext.h"

#include "host/os/OS.h"
#include "host/os/SdlLibrary.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace host::gx {

namespace {

struct ContextState {
    bool exists = false;
    GLContext::Kind kind = GLContext::Kind::Headless;
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;
};
ContextState g_ctx;

bool g_sdlVideoStarted = false;

// SDL, loaded: only a window's calls use it, and creating one loads it.
const host::os::SdlLibrary& Sdl() {
    return *host::os::SdlLibrary::Get();
}

bool CreateWindowContext(std::string& error) {
    if (!host::os::SdlLibrary::Get()) {
        error = host::os::SdlLibrary::LoadFailure();
        return false;
    }
    if (!g_sdlVideoStarted && Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + Sdl().SDL_GetError();
        return false;
    }
    g_sdlVideoStarted = true;
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    g_ctx.window =
        Sdl().SDL_CreateWindow("kedo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!g_ctx.window) {
        error = std::string("cannot open a window: ") + Sdl().SDL_GetError();
        return false;
    }
    g_ctx.sdlContext = Sdl().SDL_GL_CreateContext(g_ctx.window);
    if (!g_ctx.sdlContext) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + Sdl().SDL_GetError();
        return false;
    }
    Sdl().SDL_GL_MakeCurrent(g_ctx.window, g_ctx.sdlContext);
    Sdl().SDL_GL_SetSwapInterval(0); // pacing belongs to the video interface's clock
    return true;
}

bool CreateHeadlessContext(std::string& error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
        g_ctx.eglDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (g_ctx.eglDisplay == EGL_NO_DISPLAY) {
        error = "no EGL surfaceless display";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(g_ctx.eglDisplay, &major, &minor)) {
        g_ctx.eglDisplay = EGL_NO_DISPLAY;
        error = "cannot initialise the EGL display";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        return false;
    }
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                              3,
                              EGL_CONTEXT_MINOR_VERSION,
                              3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    g_ctx.eglContext = eglCreateContext(g_ctx.eglDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (g_ctx.eglContext == EGL_NO_CONTEXT) {
        error = "cannot create an OpenGL 3.3 core context through EGL";
        return false;
    }
    if (!eglMakeCurrent(g_ctx.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, g_ctx.eglContext)) {
        error = "cannot make the EGL context current";
        return false;
    }
    return true;
}

void ReleaseAll() {
    if (g_ctx.sdlContext) Sdl().SDL_GL_DeleteContext(g_ctx.sdlContext);
    if (g_ctx.window) Sdl().SDL_DestroyWindow(g_ctx.window);
    // SDL's video stays up once started (as the EGL display stays initialised): closing it
    // unloads the GL driver, whose allocations the leak checker could then no longer attribute.
    if (g_ctx.eglDisplay != EGL_NO_DISPLAY) {
        eglMakeCurrent(g_ctx.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (g_ctx.eglContext != EGL_NO_CONTEXT) eglDestroyContext(g_ctx.eglDisplay, g_ctx.eglContext);
        // The display stays initialised: terminating it unloads the driver, whose allocations
        // the leak checker could then no longer attribute (and the next Create reuses it).
        eglReleaseThread();
    }
    g_ctx = ContextState{};
}

} // namespace

bool GLContext::Create(Kind kind, std::string& error) {
    Destroy();
    bool ok = kind == Kind::Window ? CreateWindowContext(error) : CreateHeadlessContext(error);
    if (!ok) {
        ReleaseAll();
        return false;
    }
    g_ctx.exists = true;
    g_ctx.kind = kind;
    return true;
}

void GLContext::Destroy() {
    ReleaseAll();
}

bool GLContext::Exists() {
    return g_ctx.exists;
}

GLContext::Kind GLContext::CurrentKind() {
    return g_ctx.kind;
}

void GLContext::DrawableSize(int& width, int& height) {
    width = height = 0;
    if (g_ctx.window) Sdl().SDL_GL_GetDrawableSize(g_ctx.window, &width, &height);
}

void GLContext::Swap() {
    if (g_ctx.window) Sdl().SDL_GL_SwapWindow(g_ctx.window);
}

void GLContext::PumpEvents() {
    if (!g_ctx.window) return;
    Sdl().SDL_PumpEvents();
    // Take out only what is ours; keyboard and controller events stay for the pad layer, which
    // reads SDL's keyboard state (the Escape key is seen there too, never consumed here).
    SDL_Event ev;
    while (Sdl().SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) host::os::RequestQuit();
    while (Sdl().SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) host::os::RequestQuit();
    }
    if (Sdl().SDL_GetKeyboardFocus() == g_ctx.window) {
        const Uint8* keys = Sdl().SDL_GetKeyboardState(nullptr);
        if (keys && keys[SDL_SCANCODE_ESCAPE]) host::os::RequestQuit();
    }
}

} // namespace host::gx
