# Asset writers: console texture files and texture palette files from PNG, terrain files from a
# height map, texture layers and a text description, and the terrain inspector.
find_package(PNG REQUIRED)
add_library(tools_gct STATIC gctpack_image.cpp gctpack_encode.cpp)
target_link_libraries(tools_gct PUBLIC engine_render_texfile host_gx host_os PNG::PNG)

kedo_tool(gctpack gctpack.cpp LIBS tools_gct)
kedo_tool(tplpack tplpack.cpp LIBS tools_gct host_tex)
kedo_tool(terrainpack terrainpack.cpp LIBS tools_gct tools_textdesc)
kedo_tool(terrainpack_valley terrainpack_valley.cpp LIBS tools_gct)
kedo_tool(loadscreen_pictures loadscreen_pictures.cpp LIBS tools_gct)
kedo_tool(particle_pictures particle_pictures.cpp LIBS tools_gct)
kedo_tool(terraininfo terraininfo.cpp LIBS engine_render_gc tools_disc)
if(KEDO_TESTS)
  kedo_tests(tools_assets_tests gctpack_test.cpp tplpack_test.cpp terrainpack_test.cpp
    loadscreen_pictures_test.cpp LIBS tools_gct host_tex engine_render_gc)
  target_compile_definitions(tools_assets_tests PRIVATE KEDO_GCTPACK="$<TARGET_FILE:gctpack>"
    KEDO_TPLPACK="$<TARGET_FILE:tplpack>" KEDO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KEDO_LOADSCREEN_PICTURES="$<TARGET_FILE:loadscreen_pictures>"
    KEDO_TERRAINPACK="$<TARGET_FILE:terrainpack>" KEDO_TERRAININFO="$<TARGET_FILE:terraininfo>"
    KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(tools_assets_tests gctpack tplpack terrainpack terraininfo loadscreen_pictures disc)
endif()
