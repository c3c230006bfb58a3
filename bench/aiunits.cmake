# aiunits
kedo_bench(aiunits bench_aiunits.cpp LIBS game_ai_world)
target_compile_definitions(bench_aiunits PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
