# material: the console material base and the movie-texture kind (with the writable texture it uses).
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcMaterial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcNativeSurface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcAnimatedMaterial.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcAnimatedMaterial_test.cpp
)
# The library and its test program are made after this file is read.
cmake_language(DEFER CALL target_link_libraries engine_render_gc PUBLIC host_movie)
if(KEDO_TESTS)
  cmake_language(DEFER CALL target_link_libraries engine_render_gc_tests PRIVATE host_movie_testing)
endif()
