# Readers of the player views' files. (The game camera's records call the object model's virtual
# operations, whose type information the sanitizers of this build ask for.)
kedo_fuzz(camera_areas fuzz_camera_areas.cpp LIBS game_views game_objects)
