# The console particle batch: building the streams of 3,000 particles, and the whole draw.
kedo_bench(batch bench_batch.cpp LIBS engine_render_gc)
