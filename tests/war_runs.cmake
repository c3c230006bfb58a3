# The war world: two armies of fifty, eight flocks in every formation made by the war world's
# mission script, run through the real mission loop.
kedo_tests(app_war_runs_tests war_runs_test.cpp ${CMAKE_SOURCE_DIR}/bench/WarScript.cpp LIBS game_app_loop)
target_compile_definitions(app_war_runs_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(app_war_runs_tests disc)
