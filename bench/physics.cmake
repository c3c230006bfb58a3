# physics
kedo_bench(physics bench_physics.cpp LIBS game_objects)
kedo_bench(destruction bench_destruction.cpp LIBS game_objects)
