# world
# The parts of the AI that need the terrain or the objects: the planner's mission hooks (the grid's
# shape comes from the terrain), the region lists' view of the units, and the AI controller.
# A library above the terrain and the objects; what lower libraries call stays in game_ai, which
# reaches the units through the queries registered here.
add_library(game_ai_world STATIC
  PathingFeature.cpp
  RegionFeature.cpp
  Rv_Controller.cpp
)
target_link_libraries(game_ai_world PUBLIC game_ai game_terrain game_objects game_app engine_core)
target_sources(game_ai_world PRIVATE
  AiQueries.cpp
  Rv_Avoid.cpp
  Rv_FlyAvoid.cpp
  Rv_GroundAvoid.cpp
)
kedo_tests(game_ai_world_tests Rv_Avoid_test.cpp LIBS game_ai_world)
