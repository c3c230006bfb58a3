# The terrain viewer: a terrain drawn headless from a camera into a picture, with a shadow caster.
kedo_tool(terrainview terrainview.cpp LIBS engine_render_gc tools_meshview tools_disc)
target_compile_definitions(terrainview PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
if(KEDO_TESTS)
  kedo_tests(tools_terrainview_tests terrainview_test.cpp LIBS host_gx)
  target_compile_definitions(tools_terrainview_tests PRIVATE KEDO_TERRAINVIEW="$<TARGET_FILE:terrainview>"
    KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
  add_dependencies(tools_terrainview_tests terrainview disc)
endif()
