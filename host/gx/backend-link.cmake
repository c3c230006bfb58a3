# The OpenGL back end's system libraries: SDL2 for windows, EGL for offscreen contexts, the GL
# dispatch library for the entry points (and GLX's, so that the driver SDL loads for a window stays
# loaded until exit), libpng for screenshots.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KEDO_GL REQUIRED IMPORTED_TARGET sdl2 egl opengl gl libpng)
target_link_libraries(host_gx PUBLIC PkgConfig::KEDO_GL)
