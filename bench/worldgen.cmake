# Synthetic worlds: worldgen writing a large world and the game loading it, both whole processes.
kedo_bench(worldgen bench_worldgen.cpp)
target_compile_definitions(bench_worldgen PRIVATE KEDO_WORLDGEN="$<TARGET_FILE:worldgen>"
  KEDO_PTHPACK="$<TARGET_FILE:pthpack>" KEDO_AIMPACK="$<TARGET_FILE:aimpack>" KEDO_GAME="$<TARGET_FILE:game>"
  KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_TEMPLATES="${CMAKE_SOURCE_DIR}/data/demo/campaign/templates"
  KEDO_FREE_GRID="${CMAKE_SOURCE_DIR}/data/src/campaign/free_ai.png")
add_dependencies(bench_worldgen worldgen pthpack aimpack game disc)
