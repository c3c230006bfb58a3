# hover
kedo_bench(hover bench_hover.cpp LIBS game_units)
target_compile_definitions(bench_hover PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_hover disc)
