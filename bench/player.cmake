# player
kedo_bench(player_controller bench_player_controller.cpp LIBS game_player)
