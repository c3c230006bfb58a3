# Readers of the player views' files.
kedo_fuzz(camera_areas fuzz_camera_areas.cpp LIBS game_views)
kedo_fuzz(cinfile fuzz_cinfile.cpp LIBS game_player_views game_objects game_app)
