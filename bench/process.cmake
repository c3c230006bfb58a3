# The game program as a whole: simulation speed, start-up and peak memory, measured by running it.
kedo_bench(game_process bench_game_process.cpp)
target_compile_definitions(bench_game_process PRIVATE KEDO_GAME="$<TARGET_FILE:game>"
  KEDO_GXDEMO="$<TARGET_FILE:gxdemo>" KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc"
  KEDO_DRIVE_PAD="${CMAKE_SOURCE_DIR}/data/demo/drive.pad")
add_dependencies(bench_game_process game gxdemo disc)
