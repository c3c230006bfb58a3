# The background armies: a turn of soldier armies, a turn of flyer armies, and their drawing.
kedo_bench(armies bench_armies.cpp LIBS game_missions)
# The sprites, bolts and flyer meshes come from the demo disc.
target_compile_definitions(bench_armies PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_armies disc)
