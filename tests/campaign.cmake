# Campaign scenarios. Until the campaign's scripts exist, campaign_game (the game with the harness
# world's script in place of the demo's) runs the harness world's scenarios.
add_executable(campaign_game campaign_game.cpp)
target_link_libraries(campaign_game PRIVATE main_program)
set_target_properties(campaign_game PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Each scenario of the harness mission: ctest test campaign.harness.<stem>.
file(GLOB kedo_harness_scenarios ${CMAKE_CURRENT_SOURCE_DIR}/campaign/harness/*.scn)
foreach(file ${kedo_harness_scenarios})
  get_filename_component(stem ${file} NAME_WE)
  add_test(NAME campaign.harness.${stem}
    COMMAND ${CMAKE_COMMAND} -DSCENARIO=$<TARGET_FILE:scenario> -DGAME=$<TARGET_FILE:campaign_game>
      -DDISC=${CMAKE_BINARY_DIR}/disc -DFILE=${file} -DWORK=${CMAKE_BINARY_DIR}/tests/campaign/harness/${stem}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/campaign_run.cmake)
  set_tests_properties(campaign.harness.${stem} PROPERTIES LABELS campaign TIMEOUT 300
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
endforeach()
add_dependencies(campaign_game scenario disc)
# Each scenario of a campaign mission, run by the game itself: ctest test campaign.<mission>.<stem>.
foreach(mission tervo1 tervo2 tervo3 quilm1)
  file(GLOB kedo_mission_scenarios ${CMAKE_CURRENT_SOURCE_DIR}/campaign/${mission}/*.scn)
  foreach(file ${kedo_mission_scenarios})
    get_filename_component(stem ${file} NAME_WE)
    add_test(NAME campaign.${mission}.${stem}
      COMMAND ${CMAKE_COMMAND} -DSCENARIO=$<TARGET_FILE:scenario> -DGAME=$<TARGET_FILE:game>
        -DDISC=${CMAKE_BINARY_DIR}/disc -DFILE=${file} -DWORK=${CMAKE_BINARY_DIR}/tests/campaign/${mission}/${stem}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/campaign_run.cmake)
    set_tests_properties(campaign.${mission}.${stem} PROPERTIES LABELS campaign TIMEOUT 300
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
  endforeach()
endforeach()
