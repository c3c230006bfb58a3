# player views
# The views that read units: the forward, cockpit, chase and constrain views, the game camera's
# tick for the unit it follows, and the drawing of one view's frame. A library of its own above the
# object model; it registers itself into the view manager and the game camera below.
add_library(game_player_views STATIC
  GameCameraFollow.cpp
  PlayerViews.cpp
  RenderView.cpp
  ViewChase.cpp
  ViewCockpit.cpp
  ViewConstrain.cpp
  ViewForward.cpp
)
target_link_libraries(game_player_views PUBLIC game_objects game_views game_environment game_multiplayer
  game_shell game_app engine_render engine_scene engine_core)
kedo_tests(game_player_views_tests
  GameCamera_test.cpp
  PlayerViews_test.cpp
  RenderView_test.cpp
  ScreenTrans_test.cpp
  ViewManager_test.cpp
  LIBS game_player_views game_objects game_app)
include(hud.cmake)
include(cinematic.cmake)
