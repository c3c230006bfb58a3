# ai
# The AI grid writer from a grey picture, the path file writer from a text form, and the planner
# run over a world's grid.
kedo_tool(aimpack aimpack.cpp LIBS tools_gct)
kedo_tool(pthpack pthpack.cpp LIBS tools_textdesc)
kedo_tool(aiplan aiplan.cpp LIBS game_ai_world game_terrain game_app tools_disc)
if(KEDO_TESTS)
  kedo_tests(tools_ai_tests AiTools_test.cpp LIBS tools_gct game_ai)
  target_compile_definitions(tools_ai_tests PRIVATE KEDO_AIMPACK="$<TARGET_FILE:aimpack>"
    KEDO_AIPLAN="$<TARGET_FILE:aiplan>" KEDO_PTHPACK="$<TARGET_FILE:pthpack>" KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(tools_ai_tests aimpack aiplan pthpack disc)
endif()
