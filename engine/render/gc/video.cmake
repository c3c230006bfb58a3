# video: the console video device, render and texture-stage state, graphics memory.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcVideo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcOverlay2D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcSegment.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcVideo_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderState_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcOverlay2D_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcTextureStages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcBuffer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcSegment_test.cpp
)
