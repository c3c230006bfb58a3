# hero
kedo_bench(hero bench_hero.cpp LIBS game_units)
target_compile_definitions(bench_hero PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_hero disc)
