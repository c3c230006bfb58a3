# structures
# Buildings, lightning buildings and stationary units, with the scripted animation they share, and
# the tests of the turret parts every craft kind mounts; in the units library.
target_sources(game_units PRIVATE
  structures/BuildingClass.cpp
  structures/BuildingPhysics.cpp
  structures/LightningBuildingClass.cpp
  structures/LightningBuildingPhysics.cpp
  structures/ScriptedAnimation.cpp
  structures/StationaryClass.cpp
  structures/StationaryPhysics.cpp
)
kedo_tests(game_units_structures_tests
  TurretPhysics_test.cpp
  AnimTurretPhysics_test.cpp
  structures/BuildingClass_test.cpp
  structures/StationaryPhysics_test.cpp
  LIBS game_units)
if(TARGET game_units_structures_tests)
  # The tests take the demo disc's meshes.
  target_compile_definitions(game_units_structures_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_units_structures_tests disc)
endif()
