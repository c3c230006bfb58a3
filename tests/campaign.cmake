# Campaign scenarios. Until the campaign's scripts exist, campaign_game (the game with the harness
# world's script in place of the demo's) runs the harness world's scenarios.
add_executable(campaign_game campaign_game.cpp)
target_link_libraries(campaign_game PRIVATE main_program)
set_target_properties(campaign_game PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
