# particles, sky, weather
kedo_bench(particles bench_particles.cpp LIBS game_environment)
kedo_bench(sky bench_sky.cpp LIBS game_environment)
target_compile_definitions(bench_sky PRIVATE KEDO_DEMO_SKY="${CMAKE_SOURCE_DIR}/data/demo/demo.sky")
# The textures the particle and sky benchmarks' data name come from the demo disc.
foreach(name particles sky)
  target_compile_definitions(bench_${name} PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(bench_${name} disc)
endforeach()
kedo_bench(weather bench_weather.cpp LIBS game_environment)
