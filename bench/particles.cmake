# particles
kedo_bench(particles bench_particles.cpp LIBS game_environment)
