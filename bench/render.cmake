# The render-item queue and camera visibility.
kedo_bench(render_queue bench_render_queue.cpp LIBS engine_render)
# Choosing the texture lights of each drawn segment among capsule lights.
kedo_bench(tx_lights bench_tx_lights.cpp LIBS game_environment)
