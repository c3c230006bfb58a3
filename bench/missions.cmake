# missions
kedo_bench(missions bench_missions.cpp LIBS game_missions)
# The items' mesh comes from the demo disc.
target_compile_definitions(bench_missions PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_missions disc)
