# The scrolling, rotating and multi-texture material kinds.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcScrollingMaterials.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcMultiTextureMaterials.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcScrollingMaterials_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcMultiTextureMaterials_test.cpp
)
# The material picture tests compare with (and update) the committed golden pictures.
if(KEDO_TESTS)
  cmake_language(DEFER CALL target_compile_definitions engine_render_gc_tests PRIVATE
    KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
endif()
