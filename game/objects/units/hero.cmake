# hero
# The hero foot soldier on the person class: its class with the action animations and its physics
# with the action state machine and the block pose, in the units library.
target_sources(game_units PRIVATE
  hero/VaelClass.cpp
  hero/VaelPhysics.cpp
)
kedo_tests(game_units_hero_tests
  hero/VaelClass_test.cpp
  hero/VaelPhysics_test.cpp
  LIBS game_units game_app)
if(TARGET game_units_hero_tests)
  # The tests take the demo disc's figure and its animations.
  target_compile_definitions(game_units_hero_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_units_hero_tests disc)
endif()
