# Loading the demo disc's valley terrain: the reader over bytes in memory, and the whole load from
# the disc folder (file read and reader).
kedo_bench(terrain_load bench_terrain_load.cpp LIBS engine_render_gc)
target_compile_definitions(bench_terrain_load PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_terrain_load disc)
