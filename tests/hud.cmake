# The in-mission HUD's pictures: the HUD's test harness runs the game on the demo world with a
# mission script of its own, and the test compares its screenshots with committed golden pictures.
add_executable(hud_harness hud_harness.cpp ${KEDO_SANITIZER_DEFAULTS})
target_link_libraries(hud_harness PRIVATE picture_harness game_missions game_shell)
kedo_tests(app_hud_pictures_tests hud_pictures_test.cpp LIBS host_gx)
target_compile_definitions(app_hud_pictures_tests PRIVATE KEDO_HUD_HARNESS="$<TARGET_FILE:hud_harness>"
  KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
add_dependencies(app_hud_pictures_tests hud_harness disc)
