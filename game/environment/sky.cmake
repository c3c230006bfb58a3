# sky
# The sky of a mission: the manager with its light model and ".sky" file, the fog fader, the
# underwater fog, mirror settings and fog dome, the texture overlay and the terrain's sky
# settings, the dome and the cloud layers; and the narrow stand-ins of what the sky file
# configures but is not built yet.
target_sources(game_environment PRIVATE
  CoronaFeature.cpp
  Fogger.cpp
  MirrorClass.cpp
  RainClass.cpp
  Sky.cpp
  SkyClouds.cpp
  SkyCommand.cpp
  SkyCommandArgs.cpp
  SkyCommandLayers.cpp
  SkyCommandWeather.cpp
  SkyDome.cpp
  SkyFlat.cpp
  SkyFog.cpp
  SkyKeys.cpp
  SkyLightning.cpp
  SkyPatch.cpp
  SkyPointsClass.cpp
  SkyPuff.cpp
  SkySprites.cpp
  SkyTerrainInfo.cpp
  SkyTextureOverlay.cpp
  SkyWorldTerrain.cpp
  SkyWriter.cpp
  SplatClass.cpp
  WetInfo.cpp
)
kedo_tests(game_environment_sky_tests
  Sky_test.cpp
  SkyDome_test.cpp
  RainClass_test.cpp
  SkyCommand_test.cpp
  SkyLayers_test.cpp
  SkyLightning_test.cpp
  SkyPointsClass_test.cpp
  Fogger_test.cpp
  LIBS game_environment)
