# HUD
# The in-mission HUD drawn over the player views: the cross-hairs and zoom frame, the unit's bars
# and the squad-order display, the radar, the objectives, texts and markers, and the scripts' health bars. It reads units, so it is part of the player views' library above
# the object model.
target_sources(game_player_views PRIVATE
  hud/BarHandler.cpp
  hud/CrossHairManager.cpp
  hud/HealthBarManager.cpp
  hud/HudTexture.cpp
  hud/MapRadar.cpp
  hud/ObjectiveDisplay.cpp
)
target_link_libraries(game_player_views PUBLIC game_weapons)
kedo_tests(game_hud_tests
  hud/BarHandler_test.cpp
  hud/CrossHairManager_test.cpp
  hud/HealthBarManager_test.cpp
  hud/MapRadar_test.cpp
  hud/ObjectiveDisplay_test.cpp
  LIBS game_player_views game_objects game_app)
