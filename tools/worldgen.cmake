# Synthetic worlds: the description reader and writers (shared with the benchmark and the fuzz
# target), the tool that runs them, and the runner of scenario files over the game.
add_library(tools_worlddesc STATIC WorldDescriptionRead.cpp WorldDescriptionWrite.cpp)
target_link_libraries(tools_worlddesc PUBLIC tools_textdesc host_os)
kedo_tool(worldgen worldgen.cpp LIBS tools_worlddesc)
add_library(tools_scenario STATIC ScenarioFile.cpp)
target_link_libraries(tools_scenario PUBLIC tools_textdesc host_os)
kedo_tool(scenario scenario.cpp LIBS tools_scenario)
if(KEDO_TESTS)
  kedo_tests(tools_worldgen_tests WorldgenTools_test.cpp ScenarioTools_test.cpp LIBS tools_scenario)
  target_compile_definitions(tools_worldgen_tests PRIVATE KEDO_WORLDGEN="$<TARGET_FILE:worldgen>"
    KEDO_SCENARIO="$<TARGET_FILE:scenario>" KEDO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(tools_worldgen_tests worldgen scenario)
endif()
