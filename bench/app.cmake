# app
kedo_bench(app bench_app.cpp LIBS game_app_loop)
kedo_bench(objects bench_objects.cpp LIBS game_objects)
kedo_bench(chunks bench_chunks.cpp LIBS game_objects)
kedo_bench(weapons bench_weapons.cpp LIBS game_weapons)
kedo_bench(save bench_save.cpp LIBS game_shell)
