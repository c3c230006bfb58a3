# structures
# Buildings, lightning buildings and stationary units, with the scripted animation they share, and
# the tests of the turret parts every craft kind mounts; in the units library.
target_sources(game_units PRIVATE
  BuildingClass.cpp
  BuildingPhysics.cpp
  LightningBuildingClass.cpp
  LightningBuildingPhysics.cpp
  ScriptedAnimation.cpp
  StationaryClass.cpp
  StationaryPhysics.cpp
)
kedo_tests(game_units_structures_tests
  TurretPhysics_test.cpp
  AnimTurretPhysics_test.cpp
  BuildingClass_test.cpp
  StationaryPhysics_test.cpp
  LIBS game_units)
if(TARGET game_units_structures_tests)
  # The tests take the demo disc's meshes.
  target_compile_definitions(game_units_structures_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_units_structures_tests disc)
endif()
