# The particle viewer: an emitter of a particle description stepped to a time and drawn headless
# through the console renderer, into a picture on request.
kedo_tool(pseview pseview.cpp LIBS game_environment engine_render_gc tools_meshview tools_disc)
target_compile_definitions(pseview PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
if(KEDO_TESTS)
  kedo_tests(tools_pseview_tests pseview_test.cpp LIBS host_gx)
  target_compile_definitions(tools_pseview_tests PRIVATE KEDO_PSEVIEW="$<TARGET_FILE:pseview>"
    KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
  add_dependencies(tools_pseview_tests pseview disc)
endif()
