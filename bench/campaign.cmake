# The campaign missions' scripts: one Execute in a mission's busiest stage, timed inside a game
# built for it, and each victory scenario as a whole game process.
add_executable(campaign_timing campaign_timing.cpp)
target_link_libraries(campaign_timing PRIVATE main_program)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_options(campaign_timing PRIVATE -O3)
endif()
kedo_bench(campaign bench_campaign.cpp)
target_compile_definitions(bench_campaign PRIVATE KEDO_GAME="$<TARGET_FILE:game>"
  KEDO_TIMED_GAME="$<TARGET_FILE:campaign_timing>" KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc"
  KEDO_CAMPAIGN_TESTS="${CMAKE_SOURCE_DIR}/tests/campaign")
add_dependencies(bench_campaign campaign_timing game disc)
