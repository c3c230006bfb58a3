# The prop generator's per-frame work and the shadow collector.
kedo_bench(props bench_props.cpp LIBS game_terrain game_environment game_app game_objects)
# The corona pass and the dust of one view.
kedo_bench(effects bench_effects.cpp LIBS game_terrain game_environment game_app game_objects)
