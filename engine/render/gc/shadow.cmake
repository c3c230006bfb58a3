# shadow: the shadow camera, the projected-shadow passes of a draw and the terrain lighting of objects.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcShadowCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcDrawPasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcTerrainLight.cpp
)
# A test program of their own (the terrain light's tests load terrain files; the shadow picture
# test compares with, and updates, the committed golden pictures).
if(KEDO_TESTS)
  kedo_tests(engine_render_gc_shadow_tests
    ${CMAKE_CURRENT_LIST_DIR}/gcShadowCamera_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gcDrawPasses_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gcTerrainLight_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gcShadowPicture_test.cpp
    LIBS engine_render_gc)
  target_compile_definitions(engine_render_gc_shadow_tests PRIVATE
    KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
endif()
