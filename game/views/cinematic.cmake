# cut-scenes and the other views
# Cut-scenes played in engine (key nodes, curves and playback, the cinematic view, the mission's
# described cut-scenes) and the views that cover the player views: death, free-eye, factory,
# schematic and overlay. They read units, so they are part of the player views' library.
target_sources(game_player_views PRIVATE
  CinInfo.cpp
  CinPosition.cpp
  CinTarget.cpp
  Cinematic.cpp
  CinematicDesc.cpp
  CinematicDescList.cpp
  CinematicSetup.cpp
  ViewCinematic.cpp
  ViewDeath.cpp
  ViewFactory.cpp
  ViewFree.cpp
  ViewFreeEye.cpp
  ViewOverlay.cpp
  ViewSchematic.cpp
)
kedo_tests(game_cinematic_tests
  CinInfo_test.cpp
  Cinematic_test.cpp
  CinematicDescList_test.cpp
  ViewCinematic_test.cpp
  LIBS game_player_views game_objects game_app)
kedo_tests(game_other_views_tests
  ViewDeath_test.cpp
  ViewFree_test.cpp
  LIBS game_player_views game_objects game_app)
