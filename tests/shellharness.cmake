# The front end's test program: the game showing one test screen of the shell (a scene) as the shell
# view would, and the pictures and shell trace lines of its scenes.
add_executable(shellharness shellharness.cpp ShellPanelScenes.cpp ShellProfileScene.cpp ShellWidgetsScene.cpp)
target_link_libraries(shellharness PRIVATE main_program game_shell)
set_target_properties(shellharness PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
kedo_tests(app_shell_pictures_tests shell_pictures_test.cpp LIBS host_gx)
target_compile_definitions(app_shell_pictures_tests PRIVATE KEDO_SHELL_HARNESS="$<TARGET_FILE:shellharness>"
  KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_DEMO_SOURCE="${CMAKE_SOURCE_DIR}/data/demo"
  KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
add_dependencies(app_shell_pictures_tests shellharness disc)
# A profile save cut short by a killed process or a torn write loses no profile.
foreach(mode kill1 kill2 torn)
  add_test(NAME CardSaveSurvivesAFault_${mode}
    COMMAND ${CMAKE_COMMAND} -DHARNESS=$<TARGET_FILE:shellharness> -DSAVEDUMP=$<TARGET_FILE:savedump>
      -DDISC=${CMAKE_BINARY_DIR}/disc -DWORK=${CMAKE_BINARY_DIR}/tests/card_fault/${mode} -DMODE=${mode}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/card_fault_runs.cmake)
  set_tests_properties(CardSaveSurvivesAFault_${mode} PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
endforeach()
