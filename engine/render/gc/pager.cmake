# pager: the texture pager (large compressed textures paged to auxiliary RAM).
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcVTM.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcVTM_test.cpp
)
# The pager keeps its pages in the auxiliary RAM the sound samples share, through the platform's
# allocator and transfer queue. The library is made after this file is read.
cmake_language(DEFER CALL target_link_libraries engine_render_gc PUBLIC platform)
