# The terrain drawn through the console renderer on the OpenGL back end.
kedo_bench(terrain_draw bench_terrain_draw.cpp LIBS engine_render_gc tools_meshview tools_disc)
target_compile_definitions(bench_terrain_draw PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_terrain_draw disc)
