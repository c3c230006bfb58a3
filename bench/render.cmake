# The render-item queue and camera visibility.
kedo_bench(render_queue bench_render_queue.cpp LIBS engine_render)
