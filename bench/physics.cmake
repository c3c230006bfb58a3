# physics
kedo_bench(physics bench_physics.cpp LIBS game_objects)
