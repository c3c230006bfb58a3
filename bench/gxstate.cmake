# The graphics state layer: vertex submission (direct and display lists) and shader-key cost.
kedo_bench(gx_state bench_gx_state.cpp LIBS host_gx)
