# Missiles, mines and charge cannons.
target_sources(game_weapons PRIVATE
  guided/ChargeClass.cpp
  guided/ChargePhysics.cpp
  guided/MineClass.cpp
  guided/MinePhysics.cpp
  guided/MissileClass.cpp
  guided/MissilePhysics.cpp
)
kedo_tests(game_weapons_guided_tests
  guided/ChargePhysics_test.cpp
  guided/MinePhysics_test.cpp
  guided/MissilePhysics_test.cpp
  LIBS game_weapons game_units game_app)
if(TARGET game_weapons_guided_tests)
  # The tests take the demo disc's meshes and effects.
  target_compile_definitions(game_weapons_guided_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_weapons_guided_tests disc)
endif()
