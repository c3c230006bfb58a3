# Engine start-up of the upper libraries, the video-device interface and its registry, materials
# from attribute words, and the headless null device.
target_sources(engine_render PRIVATE
  EngineSteps.cpp
  KedoVideo.cpp
  KedoVideoConstructor.cpp
  KedoTxLightShape.cpp
  CreateMaterial.cpp
  NullVideo.cpp
  NullSegment.cpp
)
list(APPEND ENGINE_RENDER_TESTS
  KedoVideo_test.cpp
  CreateMaterial_test.cpp
  NullVideo_test.cpp
  NullSegment_test.cpp
)
# Start-up is tested in a program of its own, where the engine is still down when the test begins.
kedo_tests(engine_render_startup_tests EngineSteps_test.cpp LIBS engine_render)
kedo_tests(engine_render_startup_on_use_tests EngineStepsOnUse_test.cpp LIBS engine_render)
