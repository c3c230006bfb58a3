# Missiles, mines and charge cannons.
target_sources(game_weapons PRIVATE
  ChargeClass.cpp
  ChargePhysics.cpp
  MineClass.cpp
  MinePhysics.cpp
  MissileClass.cpp
  MissilePhysics.cpp
)
kedo_tests(game_weapons_guided_tests
  ChargePhysics_test.cpp
  MinePhysics_test.cpp
  MissilePhysics_test.cpp
  LIBS game_weapons game_units game_app)
if(TARGET game_weapons_guided_tests)
  # The tests take the demo disc's meshes and effects.
  target_compile_definitions(game_weapons_guided_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_weapons_guided_tests disc)
endif()
