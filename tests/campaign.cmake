# Campaign scenarios. Until the campaign's scripts exist, campaign_game (the game with the harness
# world's script in place of the demo's) runs the harness world's scenarios.
add_executable(campaign_game campaign_game.cpp)
target_link_libraries(campaign_game PRIVATE main_program)
set_target_properties(campaign_game PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# kedo_campaign_scenarios(<mission> <game program>): ctest test campaign.<mission>.<stem> for each
# scenario in campaign/<mission>, run by that program.
function(kedo_campaign_scenarios mission program)
  file(GLOB scenarios ${CMAKE_CURRENT_SOURCE_DIR}/campaign/${mission}/*.scn)
  foreach(file ${scenarios})
    get_filename_component(stem ${file} NAME_WE)
    add_test(NAME campaign.${mission}.${stem}
      COMMAND ${CMAKE_COMMAND} -DSCENARIO=$<TARGET_FILE:scenario> -DGAME=$<TARGET_FILE:${program}>
        -DDISC=${CMAKE_BINARY_DIR}/disc -DFILE=${file} -DWORK=${CMAKE_BINARY_DIR}/tests/campaign/${mission}/${stem}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/campaign_run.cmake)
    set_tests_properties(campaign.${mission}.${stem} PROPERTIES LABELS campaign TIMEOUT 300
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
  endforeach()
endfunction()
kedo_campaign_scenarios(harness campaign_game)
add_dependencies(campaign_game scenario disc)
# Each campaign script a minute on its empty world (data/demo/campaign/empty.wdesc), in the game as
# it ships: ctest test campaign.empty.<level>.
foreach(level tervo1 tervo2 tervo3 quilm1 quilm2 quilm3 dravik1 dravik2 dravik3 ulvenn1 ulvenn2 ulvenn3
    asteroid1 sarnoth1 sarnoth2 sarnoth3)
  add_test(NAME campaign.empty.${level}
    COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> -DDISC=${CMAKE_BINARY_DIR}/disc -DLEVEL=${level}
      -DDRIVE=${CMAKE_CURRENT_SOURCE_DIR}/campaign/empty.drive -P ${CMAKE_CURRENT_SOURCE_DIR}/campaign_empty.cmake)
  set_tests_properties(campaign.empty.${level} PROPERTIES LABELS campaign TIMEOUT 300
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
endforeach()
# Each campaign mission's scenarios, run by the game itself.
foreach(mission tervo1 tervo2 tervo3 quilm1)
  kedo_campaign_scenarios(${mission} game)
endforeach()
