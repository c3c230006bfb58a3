# The portable render pipeline: cameras and their shared render-item queue, visibility, particle and
# sprite batches, the texture overlay and debug lines, texture lights, the terrain base.
target_sources(engine_render PRIVATE
  KedoCamera.cpp
  KedoRenderQueue.cpp
  KedoParticleCache.cpp
  KedoSpriteCache.cpp
  KedoTextureOverlay.cpp
  KedoDebugDraw.cpp
  KedoTxLight.cpp
  KedoTerrain.cpp
  RendererSceneHooks.cpp
)
list(APPEND ENGINE_RENDER_TESTS
  KedoCamera_test.cpp
  KedoRenderQueue_test.cpp
  KedoCameraSphere_test.cpp
  KedoParticleCache_test.cpp
  KedoSpriteCache_test.cpp
  KedoTextureOverlay_test.cpp
  KedoTxLight_test.cpp
)
# The scene manager driven through the renderer's null device: what it hands the cameras, the
# video device and the game's hooks.
kedo_tests(engine_scene_manager_tests KedoSceneManager_test.cpp LIBS engine_render)
