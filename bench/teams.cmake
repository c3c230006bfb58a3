# teams
kedo_bench(teams bench_teams.cpp LIBS game_ai_world)
