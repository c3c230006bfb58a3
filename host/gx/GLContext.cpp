// SDL2 windows and EGL surfaceless contexts. Windows are SDL's; offscreen contexts need no display
// server, which is what lets tests and CI render real pictures.
#include "host/gx/GLContext.h"

#include "host/gx/GLApi.h"
#include "host/os/OS.h"
#include "host/os/SdlLibrary.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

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

const EGLint kContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};

// An offscreen context made on some thread and current on none, or why it could not be made.
struct Offscreen {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::string error;
};

// Initialises the surfaceless display (which loads the driver) and makes a context on it.
Offscreen MakeOffscreen() {
    Offscreen made;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
        made.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (made.display == EGL_NO_DISPLAY) {
        made.error = "no EGL surfaceless display";
        return made;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(made.display, &major, &minor)) {
        made.display = EGL_NO_DISPLAY;
        made.error = "cannot initialise the EGL display";
        return made;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        made.error = "EGL has no desktop OpenGL";
        return made;
    }
    made.context = eglCreateContext(made.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kContextAttribs);
    if (made.context == EGL_NO_CONTEXT) made.error = "cannot create an OpenGL 3.3 core context through EGL";
    return made;
}

// Takes a made context into the state and makes it current on the calling thread.
bool UseOffscreen(Offscreen made, std::string& error) {
    g_ctx.eglDisplay = made.display;
    g_ctx.eglContext = made.context;
    if (made.context == EGL_NO_CONTEXT) {
        error = made.error;
        return false;
    }
    // The client API is chosen per thread.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        return false;
    }
    if (!eglMakeCurrent(made.display, EGL_NO_SURFACE, EGL_NO_SURFACE, made.context)) {
        error = "cannot make the EGL context current";
        return false;
    }
    return true;
}

bool CreateHeadlessContext(std::string& error) {
    return UseOffscreen(MakeOffscreen(), error);
}

// The offscreen context being made ahead on a thread of its own. The thread hands the context
// over as soon as it is made (`made`), then compiles one small shader in a second context of its
// own: the driver sets up its shader compiler once for the whole process, a cost the game's first
// program would otherwise pay on the drawing thread. The second context is kept until Destroy,
// since the driver undoes that set-up when no context that compiled is left.
struct Ahead {
    std::thread worker;
    std::mutex mutex;
    std::condition_variable ready;
    bool pending = false; // started, and its context not yet taken by Create
    bool made = false;    // the worker has finished `result`
    Offscreen result;
    EGLDisplay display = EGL_NO_DISPLAY; // the worker's, once joined
    EGLContext compilerContext = EGL_NO_CONTEXT;
};
Ahead g_ahead;

EGLContext SetUpCompiler(EGLDisplay display) {
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kContextAttribs);
    if (context == EGL_NO_CONTEXT) return context;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        const char* source = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
        GLuint shader = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glDeleteShader(shader);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    return context;
}

void MakeAhead() {
    Offscreen made = MakeOffscreen();
    const EGLDisplay display = made.display;
    const bool usable = made.context != EGL_NO_CONTEXT;
    {
        std::lock_guard<std::mutex> lock(g_ahead.mutex);
        g_ahead.result = std::move(made);
        g_ahead.made = true;
    }
    g_ahead.ready.notify_all();
    // Read only once the thread is joined.
    g_ahead.compilerContext = usable ? SetUpCompiler(display) : EGL_NO_CONTEXT;
    g_ahead.display = display;
    eglReleaseThread();
}

// Waits for the context made ahead and takes it, or its failure.
bool TakeAhead(std::string& error) {
    Offscreen made;
    {
        std::unique_lock<std::mutex> lock(g_ahead.mutex);
        g_ahead.ready.wait(lock, [] { return g_ahead.made; });
        made = std::move(g_ahead.result);
        g_ahead.result = Offscreen{};
        g_ahead.pending = false;
    }
    return UseOffscreen(std::move(made), error);
}

// Waits for the thread and releases what it made that nobody took.
void ReleaseAhead() {
    if (g_ahead.worker.joinable()) g_ahead.worker.join();
    if (g_ahead.pending && g_ahead.result.context != EGL_NO_CONTEXT)
        eglDestroyContext(g_ahead.result.display, g_ahead.result.context);
    if (g_ahead.compilerContext != EGL_NO_CONTEXT)
        eglDestroyContext(g_ahead.display, g_ahead.compilerContext);
    g_ahead.pending = g_ahead.made = false;
    g_ahead.result = Offscreen{};
    g_ahead.display = EGL_NO_DISPLAY;
    g_ahead.compilerContext = EGL_NO_CONTEXT;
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
    ReleaseAll();
    bool ok = kind == Kind::Window ? CreateWindowContext(error)
              : g_ahead.pending    ? TakeAhead(error)
                                   : CreateHeadlessContext(error);
    if (!ok) {
        ReleaseAll();
        return false;
    }
    g_ctx.exists = true;
    g_ctx.kind = kind;
    return true;
}

void GLContext::PrepareHeadless() {
    if (g_ctx.exists || g_ahead.pending || g_ahead.worker.joinable()) return;
    static bool joinAtExit = false;
    if (!joinAtExit) {
        joinAtExit = true;
        // A program that ends before it takes the context must not leave the thread running
        // into static destruction.
        std::atexit([] {
            if (g_ahead.worker.joinable()) g_ahead.worker.join();
        });
    }
    g_ahead.pending = true;
    g_ahead.made = false;
    g_ahead.worker = std::thread(MakeAhead);
}

bool GLContext::MadeAhead() {
    return g_ahead.pending;
}

void GLContext::Destroy() {
    ReleaseAll();
    ReleaseAhead();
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
