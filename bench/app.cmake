# app
kedo_bench(app bench_app.cpp LIBS game_app_loop)
