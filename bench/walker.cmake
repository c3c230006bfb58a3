# walker
kedo_bench(walker bench_walker.cpp LIBS game_units)
target_compile_definitions(bench_walker PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_walker disc)
