# ainav
kedo_bench(ainav bench_ainav.cpp LIBS game_ai_world)
