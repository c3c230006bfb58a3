# units
# The driven units: craft classes and craft physics with their turret parts, on which the hover,
# tread and walker kinds build. A library of its own above the object model and the weapons: a
# craft's class reads weapon classes, and weapons derive from the object model's classes.
add_library(game_units STATIC
  AnimTurretPhysics.cpp
  CraftClass.cpp
  CraftClassBuild.cpp
  CraftPhysics.cpp
  DeathAnimationPhysics.cpp
  TreadClass.cpp
  TreadObject.cpp
  TreadPhysics.cpp
  TurretPhysics.cpp
  UnitKinds.cpp
)
target_link_libraries(game_units PUBLIC game_objects game_weapons game_ai game_app game_environment
  game_multiplayer game_shell platform engine_scene engine_core)
# The turret controllers a craft's build attaches pick their targets with the unit AI.
target_link_libraries(game_units PUBLIC game_ai_world)
kedo_tests(game_units_tests
  CraftClass_test.cpp
  CraftPhysics_test.cpp
  DeathAnimationPhysics_test.cpp
  TreadClass_test.cpp
  LIBS game_units game_app)
if(TARGET game_units_tests)
  # The tests take the demo disc's meshes.
  target_compile_definitions(game_units_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_units_tests disc)
endif()
