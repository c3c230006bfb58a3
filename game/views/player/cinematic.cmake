# cut-scenes and the other views
# Cut-scenes played in engine (key nodes, curves and playback, the cinematic view, the mission's
# described cut-scenes) and the views that cover the player views: death, free-eye, factory,
# schematic and overlay. They read units, so they are part of the player views' library.
target_sources(game_player_views PRIVATE
  cinematic/CinInfo.cpp
  cinematic/CinPosition.cpp
  cinematic/CinTarget.cpp
  cinematic/Cinematic.cpp
  cinematic/CinematicDesc.cpp
  cinematic/CinematicDescList.cpp
  cinematic/CinematicSetup.cpp
  cinematic/ViewCinematic.cpp
  cinematic/ViewDeath.cpp
  cinematic/ViewFactory.cpp
  cinematic/ViewFree.cpp
  cinematic/ViewFreeEye.cpp
  cinematic/ViewOverlay.cpp
  cinematic/ViewSchematic.cpp
)
kedo_tests(game_cinematic_tests
  cinematic/CinInfo_test.cpp
  cinematic/Cinematic_test.cpp
  cinematic/CinematicDescList_test.cpp
  cinematic/ViewCinematic_test.cpp
  LIBS game_player_views game_objects game_app)
kedo_tests(game_other_views_tests
  cinematic/ViewDeath_test.cpp
  cinematic/ViewFree_test.cpp
  LIBS game_player_views game_objects game_app)
