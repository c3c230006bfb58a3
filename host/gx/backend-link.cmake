# The OpenGL back end's system libraries: EGL for offscreen contexts, the GL dispatch library for the
# entry points (and GLX's, so that the driver SDL loads for a window stays loaded until exit),
# libpng for screenshots. SDL2, for windows, is loaded by host_os when a window is opened.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KEDO_GL REQUIRED IMPORTED_TARGET egl opengl gl libpng)
target_link_libraries(host_gx PUBLIC PkgConfig::KEDO_GL)
