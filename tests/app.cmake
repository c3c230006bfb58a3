# app
# The game run whole on the demo disc: turn checksums repeat from run to run and through a recorded
# journal, a tampered journal stops the run, a headless run writes its screenshot, and a short run
# is audible.
set(APP_GAME_ARGS --disc ${CMAKE_BINARY_DIR}/disc --no-gpu --frames 600 --checksums demo.wld)
set(APP_WORK ${CMAKE_BINARY_DIR}/tests/app)
add_test(NAME AppTurnChecksumsRepeat
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_GAME_ARGS}" -DWORK=${APP_WORK}/repeat
    -DMODE=repeat -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
add_test(NAME AppJournalReplaysTheRun
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_GAME_ARGS}" -DWORK=${APP_WORK}/journal
    -DMODE=journal -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
add_test(NAME AppTamperedJournalStops
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_GAME_ARGS}" -DWORK=${APP_WORK}/tamper
    -DMODE=tamper -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
# A short headless run of the demo mission mixes its music into the sound output.
add_test(NAME AppHeadlessRunIsAudible
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--frames;120;--checksums;demo.wld"
    -DWORK=${APP_WORK}/audible -DMODE=audible -DMIN_TURNS=60 -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
set_tests_properties(AppTurnChecksumsRepeat AppJournalReplaysTheRun AppTamperedJournalStops
  AppHeadlessRunIsAudible PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
# The live objects of the demo world every 60 turns: each prop with its class, team and the world
# file's place, the same in two runs.
set(APP_TRACE_EXPECTED
  "  100 crate_small team 0 player -1 pos 4.00 0.00 10.00 vel 0.00 0.00 0.00 hull - shield -"
  "  101 crate_solid team 0 player -1 pos -4.00 0.00 10.00 vel 0.00 0.00 0.00 hull - shield -"
  "  102 buggy_idle team 1 player -1 pos 0.00 0.00 16.00 vel 0.00 0.00 0.00 hull - shield -"
  "  103 figure_far team 2 player -1 pos 8.00 0.00 30.00 vel 0.00 0.00 0.00 hull - shield -"
  "  104 buggy_wreck team 1 player -1 pos -10.00 0.00 24.00 vel 0.00 0.00 0.00 hull - shield -")
add_test(NAME AppTraceObjectsListsTheProps
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--frames;120;--trace-objects;60;demo.wld"
    -DFIRST_TURN=60 "-DEXPECTED=${APP_TRACE_EXPECTED}" -P ${CMAKE_CURRENT_SOURCE_DIR}/trace_objects.cmake)
set_tests_properties(AppTraceObjectsListsTheProps PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
