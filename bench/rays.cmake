# Rays and range queries against the war world in the thick of its battle: the benchmarks run inside
# the game, at a turn of the war world, so the program has its own main.
add_executable(bench_war_rays bench_war_rays.cpp WarScript.cpp WarWorld.cpp)
target_link_libraries(bench_war_rays PRIVATE game_app_loop game_shell game_missions platform engine_core host_os
  host_dvd host_gx host_vi host_audio host_pad benchmark::benchmark)
target_compile_definitions(bench_war_rays PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_options(bench_war_rays PRIVATE -O3)
endif()
add_dependencies(bench_war_rays disc)
