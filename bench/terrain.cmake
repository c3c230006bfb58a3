# The terrain drawn through the console renderer on the OpenGL back end.
kedo_bench(terrain_draw bench_terrain_draw.cpp LIBS engine_render_gc tools_meshview tools_disc)
target_compile_definitions(bench_terrain_draw PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_terrain_draw disc)
# The game terrain's height and segment queries on the world-grid valley.
kedo_bench(game_terrain bench_game_terrain.cpp LIBS game_terrain game_app tools_disc)
target_compile_definitions(bench_game_terrain PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_game_terrain disc)
