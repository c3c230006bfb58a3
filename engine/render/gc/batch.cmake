# batch: the console particle and sprite batch renderers.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcParticleCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcSpriteCache.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcParticleCache_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcSpriteCache_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcBatchPicture_test.cpp
)
