# world
# The parts of the AI that need the terrain or the objects: the planner's mission hooks (the grid's
# shape comes from the terrain). A library above the terrain; what lower libraries call stays in
# game_ai.
add_library(game_ai_world STATIC
  PathingFeature.cpp
)
target_link_libraries(game_ai_world PUBLIC game_ai game_terrain game_app engine_core)
