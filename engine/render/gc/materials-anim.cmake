# The scrolling, rotating and multi-texture material kinds.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcScrollingMaterials.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcMultiTextureMaterials.cpp
)
