# main
# The program, its phases, worlds, missions, turns, world file, loading bar, controllers, teams,
# console commands and statistics.
target_sources(game_app PRIVATE
  Controller.cpp
  GameFeature.cpp
  GameKeyHandler.cpp
  GameMain.cpp
  GameWorlds.cpp
  LoadBar.cpp
  MessagePort.cpp
  MissionHandler.cpp
  NetGame.cpp
  ObjectList.cpp
  PlayerStatistics.cpp
  RunState.cpp
  Team.cpp
  WorldFile.cpp
)
target_link_libraries(game_app PUBLIC engine_config engine_render engine_render_gc
  engine_render_gc_terrainfile game_views game_environment
  game_missions game_shell game_multiplayer game_objects game_ai host_os)
kedo_tests(game_app_main_tests
  Controller_test.cpp
  GameFeature_test.cpp
  GameWorlds_test.cpp
  GameKeyHandler_test.cpp
  GameMain_test.cpp
  LoadBar_test.cpp
  MessagePort_test.cpp
  MissionHandler_test.cpp
  NetGame_test.cpp
  ObjectList_test.cpp
  PlayerStatistics_test.cpp
  Team_test.cpp
  WorldFile_test.cpp
  LIBS game_app)
