# pager: the texture pager (large compressed textures paged to auxiliary RAM).
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcVTM.cpp
)
