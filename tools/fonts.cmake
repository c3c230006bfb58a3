# Fonts: the writer of ".fff" files from a metrics list and glyph images.
kedo_tool(fontpack fontpack.cpp LIBS tools_gct tools_textdesc)
if(KEDO_TESTS)
  kedo_tests(tools_font_tests fontpack_test.cpp LIBS game_views tools_gct)
  target_compile_definitions(tools_font_tests PRIVATE KEDO_FONTPACK="$<TARGET_FILE:fontpack>"
    KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(tools_font_tests fontpack disc)
endif()
