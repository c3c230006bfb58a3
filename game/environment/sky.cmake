# sky
# The sky of a mission: the manager with its light model and ".sky" file, the fog fader, the
# underwater fog, mirror settings and fog dome, the texture overlay and the terrain's sky
# settings, the dome and the cloud layers; and the narrow stand-ins of what the sky file
# configures but is not built yet.
target_sources(game_environment PRIVATE
  sky/CoronaFeature.cpp
  sky/Fogger.cpp
  sky/MirrorClass.cpp
  weather/RainClass.cpp
  sky/Sky.cpp
  sky/SkyClouds.cpp
  sky/SkyCommand.cpp
  sky/SkyCommandArgs.cpp
  sky/SkyCommandLayers.cpp
  weather/SkyCommandWeather.cpp
  sky/SkyDome.cpp
  sky/SkyFlat.cpp
  sky/SkyFog.cpp
  sky/SkyKeys.cpp
  weather/SkyLightning.cpp
  sky/SkyPatch.cpp
  sky/SkyPointsClass.cpp
  sky/SkyPuff.cpp
  sky/SkySprites.cpp
  sky/SkyTerrainInfo.cpp
  sky/SkyTextureOverlay.cpp
  sky/SkyWorldTerrain.cpp
  sky/SkyWriter.cpp
  weather/SplatClass.cpp
  weather/WetInfo.cpp
)
kedo_tests(game_environment_sky_tests
  sky/Sky_test.cpp
  sky/SkyDome_test.cpp
  weather/RainClass_test.cpp
  sky/SkyCommand_test.cpp
  sky/SkyLayers_test.cpp
  weather/SkyLightning_test.cpp
  sky/SkyPointsClass_test.cpp
  sky/Fogger_test.cpp
  LIBS game_environment)
