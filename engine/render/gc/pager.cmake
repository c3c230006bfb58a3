# pager: the texture pager (large compressed textures paged to auxiliary RAM).
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcVTM.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcVTM_test.cpp
)
# The pager keeps its pages in the auxiliary RAM the sound samples share, through the memory
# library's shared allocator and transfer queue (linked by the library itself).
