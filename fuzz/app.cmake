# app
kedo_fuzz(worldfile fuzz_worldfile.cpp LIBS game_app_loop)
kedo_fuzz(objectclass fuzz_objectclass.cpp LIBS game_objects)
