# terrain
# The ground as a game object: height and ray queries, zones, the terrain loaded from its file, its
# class and what the scene manager asks of it. A library of its own above the object model: the
# terrain is a game object, while the object model links the environment's effects below it.
add_library(game_terrain STATIC
  EnvironmentSceneHooks.cpp
  GameTerrain.cpp
  GameTerrainClass.cpp
  Terrain.cpp
  TerrainCollision.cpp
)
target_link_libraries(game_terrain PUBLIC game_objects game_environment game_multiplayer game_ai game_app
  engine_render engine_scene engine_core host_os)
kedo_tests(game_environment_terrain_tests
  Terrain_test.cpp
  TerrainCollision_test.cpp
  GameTerrain_test.cpp
  LIBS game_terrain engine_render_gc)
