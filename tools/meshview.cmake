# The mesh viewer: a mesh drawn through the console renderer, in a window or into a PNG file. Its
# scene is a library of its own, which the viewer's benchmark draws too.
add_library(tools_meshview STATIC meshview_scene.cpp)
target_link_libraries(tools_meshview PUBLIC engine_render_gc tools_disc)
kedo_tool(meshview meshview.cpp LIBS tools_meshview tools_disc host_pad)
# The pictures of the demo disc's meshes (data/meshview.cmake packs them).
kedo_tool(meshview_textures meshview_textures.cpp LIBS tools_gct)
if(KEDO_TESTS)
  kedo_tests(tools_meshview_tests meshview_test.cpp LIBS host_gx)
  target_compile_definitions(tools_meshview_tests PRIVATE KEDO_MESHVIEW="$<TARGET_FILE:meshview>"
    KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
  add_dependencies(tools_meshview_tests meshview disc)
endif()
