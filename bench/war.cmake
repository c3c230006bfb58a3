# The war world: two armies of fifty fighting headless without drawing, a frame at a time. The harness
# runs the game on the demo disc with the war world's mission script; the benchmark runs the harness.
add_executable(war_harness war_harness.cpp WarScript.cpp WarWorld.cpp ${KEDO_SANITIZER_DEFAULTS})
target_link_libraries(war_harness PRIVATE game_app_loop game_shell game_missions platform engine_core host_os
  host_dvd host_gx host_vi host_audio host_pad)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_options(war_harness PRIVATE -O3)
endif()
kedo_whole_program(war_harness)
if(KEDO_PROFILE STREQUAL "generate")
  # The run the release build is optimised with. The counts left by the tools that laid out the disc
  # are dropped first: only the war's own run counts. The run is played again only when the harness
  # or the disc changed: the stamp stands for the counts it left.
  get_property(kedo_disc_stamps GLOBAL PROPERTY DEMO_DISC_STAMPS)
  set(kedo_profile_stamp ${CMAKE_BINARY_DIR}/profile_run.stamp)
  add_custom_command(OUTPUT ${kedo_profile_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KEDO_PROFILE_DIR}
    COMMAND war_harness ${CMAKE_BINARY_DIR}/disc 600
    COMMAND ${CMAKE_COMMAND} -E touch ${kedo_profile_stamp}
    DEPENDS war_harness disc ${kedo_disc_stamps}
    COMMENT "Playing the war world to count what runs")
  add_custom_target(profile_run DEPENDS ${kedo_profile_stamp})
endif()
kedo_bench(war bench_war.cpp)
target_compile_definitions(bench_war PRIVATE KEDO_WAR_HARNESS="$<TARGET_FILE:war_harness>"
  KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_war war_harness disc)
