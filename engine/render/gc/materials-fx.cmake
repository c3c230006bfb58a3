# The environment-mapped, bump and screen-effect material kinds.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcEnvMapMaterials.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcEffectMaterials.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcEnvMapMaterials_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcEffectMaterials_test.cpp
)
# The picture tests of these kinds compare with (and update) the committed golden pictures.
if(KEDO_TESTS)
  cmake_language(DEFER CALL target_compile_definitions engine_render_gc_tests PRIVATE
    KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
endif()
