# aiunits
kedo_bench(aiunits bench_aiunits.cpp LIBS game_ai_world)
