# views
kedo_bench(game_camera bench_game_camera.cpp LIBS game_player_views)
