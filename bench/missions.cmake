# missions
kedo_bench(missions bench_missions.cpp LIBS game_missions)
