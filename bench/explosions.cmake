# explosions
kedo_bench(explosions bench_explosions.cpp LIBS game_weapons)
