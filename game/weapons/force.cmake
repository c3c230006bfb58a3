# force
# The force powers: their shared firing cycle, the push that throws back what stands before the
# unit, the warp that slows the world, the confuse power and the shield.
target_sources(game_weapons PRIVATE
  ConfuseClass.cpp
  ConfusePhysics.cpp
  ForceClass.cpp
  ForcePhysics.cpp
  PushClass.cpp
  PushPhysics.cpp
  ShieldClass.cpp
  ShieldPhysics.cpp
  WarpClass.cpp
  WarpPhysics.cpp
)
kedo_tests(game_weapons_force_tests
  ForcePhysics_test.cpp
  PushPhysics_test.cpp
  LIBS game_weapons game_units game_app)
if(TARGET game_weapons_force_tests)
  # The tests take the demo disc's meshes and effects.
  target_compile_definitions(game_weapons_force_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_weapons_force_tests disc)
endif()
