# The background armies in the game's own picture: the armies world's harness runs the game with the
# armies world's mission script, and the test compares a frame with its committed golden picture.
add_executable(armies_harness armies_harness.cpp ${KEDO_SANITIZER_DEFAULTS})
target_link_libraries(armies_harness PRIVATE picture_harness game_missions game_shell)
kedo_tests(app_armies_pictures_tests armies_pictures_test.cpp LIBS host_gx)
target_compile_definitions(app_armies_pictures_tests PRIVATE KEDO_ARMIES_HARNESS="$<TARGET_FILE:armies_harness>"
  KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
add_dependencies(app_armies_pictures_tests armies_harness disc)
