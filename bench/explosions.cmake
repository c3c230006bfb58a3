# explosions
kedo_bench(explosions bench_explosions.cpp LIBS game_weapons)
kedo_bench(mines bench_mines.cpp LIBS game_weapons)
