# particles, sky, weather
kedo_bench(particles bench_particles.cpp LIBS game_environment)
kedo_bench(sky bench_sky.cpp LIBS game_environment)
target_compile_definitions(bench_sky PRIVATE KEDO_DEMO_SKY="${CMAKE_SOURCE_DIR}/data/demo/demo.sky")
kedo_bench(weather bench_weather.cpp LIBS game_environment)
