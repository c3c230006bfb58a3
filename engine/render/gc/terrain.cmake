# terrain: the console terrain's file, its quad tree, its drawing and its shadow pass (the portable
# terrain base is engine_render's). The device makes the terrain and lights objects from it, so it
# is part of this library.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/terrainfile/gcTerrainObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terrainfile/TerrainQuadTree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terrainfile/gcTerrainRender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terrainfile/gcTerrainShadow.cpp
)
if(KEDO_TESTS)
  kedo_tests(engine_render_gc_terrain_tests
    ${CMAKE_CURRENT_LIST_DIR}/terrainfile/gcTerrainObj_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/terrainfile/TerrainQuadTree_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/terrainfile/gcTerrainRender_test.cpp
    LIBS engine_render_gc)
endif()
