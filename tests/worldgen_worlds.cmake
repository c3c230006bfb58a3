# The harness world worldgen writes onto the disc: every placed object is built with its class and
# team (the wave's two are held back for the script), and stands where its place form puts it: at
# a point, on a lane's fourth point, in a region's centre, near another object, on a loop's first
# point. Heights settle with each class's physics, so the trace's heights are not compared.
set(CAMPAIGN_HARNESS_BUILDS
  "event 0 build 1 harness_craft team 1" "event 0 build 2 harness_tank team 2"
  "event 0 build 3 harness_walker team 2" "event 0 build 4 harness_walker team 2"
  "event 0 build 5 harness_gun team 2" "event 0 build 6 harness_depot team 1" "event 0 build 7 prop team 0")
set(CAMPAIGN_HARNESS_TRACED
  "  1 harness_craft team 1 player 0 pos 0.00 [0-9.]+ 0.00 .*hull 400.00 .*"
  "  2 harness_tank team 2 player -1 pos -10.00 [0-9.]+ -100.00 .*"
  "  3 harness_walker team 2 player -1 pos 0.00 [0-9.]+ 60.00 .*"
  "  4 harness_walker team 2 player -1 pos 4.00 [0-9.]+ 60.00 .*"
  "  5 harness_gun team 2 player -1 pos 0.00 [0-9.]+ 40.00 .*hull 150.00 .*"
  "  6 harness_depot team 1 player -1 pos 100.00 0.00 100.00 .*"
  "  7 prop team 0 player -1 pos 5.00 0.00 5.00 .*")
add_test(NAME CampaignHarnessWorldPlacesEveryObject
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--frames;300;--trace-events;--trace-objects;60;harness.wld"
    "-DBUILDS=${CAMPAIGN_HARNESS_BUILDS}" "-DTRACED=${CAMPAIGN_HARNESS_TRACED}"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/worldgen_world_check.cmake)
set_tests_properties(CampaignHarnessWorldPlacesEveryObject PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
# The harness world's cut-scene: five fixed shots of 2 s at its point, then the fade and its end.
add_test(NAME CampaignHarnessCutSceneLastsItsShots
  COMMAND cinplay --disc ${CMAKE_BINARY_DIR}/disc harness.wld intro --frames 900)
set_tests_properties(CampaignHarnessCutSceneLastsItsShots PROPERTIES
  PASS_REGULAR_EXPRESSION "time 2\\.000 pos 0\\.000 30\\.000 -40\\.000 .*time 10\\.000 pos 0\\.000 30\\.000 -40\\.000 .*\nend [0-9]+\n"
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
