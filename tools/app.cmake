# app
# The game terrain's ground queries: height and normal under a point, or a segment's first hit.
kedo_tool(terrainq terrainq.cpp LIBS game_terrain game_app tools_disc)
if(KEDO_TESTS)
  kedo_tests(tools_terrainq_tests terrainq_test.cpp LIBS tools_gct)
  target_compile_definitions(tools_terrainq_tests PRIVATE KEDO_TERRAINQ="$<TARGET_FILE:terrainq>"
    KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_VALLEY_HEIGHTS="${CMAKE_BINARY_DIR}/data/valley/valley_height.png")
  add_dependencies(tools_terrainq_tests terrainq disc)
endif()
# Names with a given name CRC, for data files whose keywords are known only by CRC.
add_library(tools_crcforge STATIC CrcForge.cpp)
target_link_libraries(tools_crcforge PUBLIC engine_core)
kedo_tool(crcforge crcforge.cpp LIBS tools_crcforge)
kedo_tests(tools_crcforge_tests CrcForge_test.cpp LIBS tools_crcforge)
# Plays a world's described cut-scene headless and prints the camera of every frame.
kedo_tool(cinplay cinplay.cpp LIBS game_app_loop game_shell platform engine_core host_os host_dvd host_gx host_vi
  host_audio host_card host_pad)
if(KEDO_TESTS)
  kedo_tests(tools_cinplay_tests cinplay_test.cpp LIBS host_gx)
  target_compile_definitions(tools_cinplay_tests PRIVATE KEDO_CINPLAY="$<TARGET_FILE:cinplay>"
    KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
  add_dependencies(tools_cinplay_tests cinplay disc)
  # A mission script in the mission loop plays a described cut-scene as cinplay plays it.
  if(TARGET game_app_script_tests)
    add_test(NAME CinPlayMatchesScriptCutScene COMMAND game_app_script_tests
      --gtest_filter=CutSceneRun.AScriptCutScenePlaysInTheMissionLoopAndGivesTheViewBack)
    set_tests_properties(CinPlayMatchesScriptCutScene PROPERTIES TIMEOUT 300
      ENVIRONMENT "KEDO_CINPLAY=$<TARGET_FILE:cinplay>;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
  endif()
endif()
# What the profiles' save on a memory card holds, read without writing.
kedo_tool(savedump savedump.cpp LIBS game_shell host_card)
if(KEDO_TESTS)
  kedo_tests(tools_savedump_tests savedump_test.cpp LIBS game_shell)
  target_compile_definitions(tools_savedump_tests PRIVATE KEDO_SAVEDUMP="$<TARGET_FILE:savedump>")
  add_dependencies(tools_savedump_tests savedump)
endif()
