# capture: the frame-buffer texture, the screenshot service and the console texture overlay.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcTextureOverlay.cpp
)
