# material: the console material base, the kind factory and the basic kinds, the movie-texture kind,
# and the console surfaces they draw with.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcMaterial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcBasicMaterials.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcSurface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcNativeSurface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcAnimatedMaterial.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcAnimatedMaterial_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcMaterial_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcBasicMaterials_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcSurface_test.cpp
)
# The library and its test program are made after this file is read.
cmake_language(DEFER CALL target_link_libraries engine_render_gc PUBLIC host_movie)
if(KEDO_TESTS)
  cmake_language(DEFER CALL target_link_libraries engine_render_gc_tests PRIVATE host_movie_testing)
endif()
