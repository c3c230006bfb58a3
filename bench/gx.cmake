# The OpenGL back end on an offscreen context (the demonstration scene comes from tools/).
kedo_bench(gx_gl bench_gx_gl.cpp ${CMAKE_SOURCE_DIR}/tools/GxDemoScene.cpp LIBS host_gx)
target_include_directories(bench_gx_gl PRIVATE ${CMAKE_SOURCE_DIR}/tools)
