# app
kedo_fuzz(worldfile fuzz_worldfile.cpp LIBS game_app_loop)
