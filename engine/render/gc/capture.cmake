# capture: the frame-buffer texture, the screenshot service and the console texture overlay.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcTextureOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcFrameBufferTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcScreenshot.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcTextureOverlay_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcFrameBufferTexture_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcScreenshot_test.cpp
)
# The screenshot service talks to the development host over host I/O; its tests play the host.
cmake_language(DEFER CALL target_link_libraries engine_render_gc PUBLIC host_hio)
if(KEDO_TESTS)
  cmake_language(DEFER CALL target_link_libraries engine_render_gc_tests PRIVATE host_hio_testing)
endif()
