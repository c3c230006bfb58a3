# The console draw path: the CPU side of drawing 1,000 instances of a cached 500-triangle textured
# mesh through the null graphics back end.
kedo_bench(drawpath bench_drawpath.cpp LIBS engine_render_gc)
