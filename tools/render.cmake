# The scene's draw order: the render-item queue, culling and the particle and sprite batches of one
# camera's render.
kedo_tool(scenedump scenedump.cpp LIBS engine_render_gc tools_disc)
if(KEDO_TESTS)
  kedo_tests(tools_render_tests RenderTools_test.cpp LIBS engine_core)
  target_compile_definitions(tools_render_tests PRIVATE KEDO_SCENEDUMP="$<TARGET_FILE:scenedump>"
    KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(tools_render_tests scenedump disc)
endif()
