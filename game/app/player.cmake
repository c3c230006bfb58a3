# player
# The controller of a human player's unit, with player targeting, and its factory. A library of its
# own above the object model: it drives units and asks the physics world, while the application
# core's base stays below the object model.
add_library(game_player STATIC
  PlayerController.cpp
  PlayerControllerTargeting.cpp
  PlayerControllerWrapper.cpp
)
target_link_libraries(game_player PUBLIC game_objects game_app game_ai game_ai_records game_views game_missions game_multiplayer
  game_shell platform engine_render engine_scene engine_core)
kedo_tests(game_player_tests
  PlayerController_test.cpp
  PlayerControllerTargeting_test.cpp
  LIBS game_player game_weapons)
