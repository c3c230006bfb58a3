# teams
kedo_bench(teams bench_teams.cpp LIBS game_ai_world)
target_compile_definitions(bench_teams PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
