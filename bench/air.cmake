# air
kedo_bench(air bench_air.cpp LIBS game_units game_ai_world)
target_compile_definitions(bench_air PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_air disc)
