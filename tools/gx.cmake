# The graphics stand-in's demonstration: a textured, lit, fogged scene in a window or offscreen.
kedo_tool(gxdemo gxdemo.cpp GxDemoScene.cpp LIBS host_gx)
if(KEDO_TESTS)
  kedo_tests(tools_gx_tests GxDemo_test.cpp LIBS host_gx)
  target_compile_definitions(tools_gx_tests PRIVATE KEDO_GXDEMO="$<TARGET_FILE:gxdemo>"
    KEDO_GXDEMO_GOLDEN="${CMAKE_SOURCE_DIR}/tests/golden/gxdemo.png")
  add_dependencies(tools_gx_tests gxdemo)
endif()
