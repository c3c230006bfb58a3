# Readers of the player views' files.
kedo_fuzz(camera_areas fuzz_camera_areas.cpp LIBS game_views)
