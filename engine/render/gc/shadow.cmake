# shadow: the shadow camera, the projected-shadow passes of a draw and the terrain lighting of objects.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcDrawPasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcTerrainLight.cpp
)
