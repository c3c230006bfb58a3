# shell: the front end's loop run whole on the demo disc with no mission named. The screens shown
# so far go back a frame after their entry, so the shell shows the legal notice for one frame and
# then starts the first single-player mission as before; the pads a script presses meanwhile
# change nothing, and two runs trace the same.
add_test(NAME ShellTraceRunsAlike
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--pad-script;${CMAKE_SOURCE_DIR}/data/demo/shell.pad;--frames;40;--trace-shell"
    "-DEXPECTED=shell 0 screen IFS_Legal;shell 1 screen none" -DMISSION=demo.wld
    -P ${CMAKE_CURRENT_SOURCE_DIR}/shell_runs.cmake)
set_tests_properties(ShellTraceRunsAlike PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
