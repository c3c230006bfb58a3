# turret
kedo_bench(turret bench_turret.cpp LIBS game_units)
