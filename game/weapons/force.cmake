# force
# The force powers: their shared firing cycle, the push that throws back what stands before the
# unit, the warp that slows the world, the confuse power and the shield.
target_sources(game_weapons PRIVATE
  force/ConfuseClass.cpp
  force/ConfusePhysics.cpp
  force/ForceClass.cpp
  force/ForcePhysics.cpp
  force/PushClass.cpp
  force/PushPhysics.cpp
  force/ShieldClass.cpp
  force/ShieldPhysics.cpp
  force/WarpClass.cpp
  force/WarpPhysics.cpp
)
kedo_tests(game_weapons_force_tests
  force/ForcePhysics_test.cpp
  force/PushPhysics_test.cpp
  LIBS game_weapons game_units game_app)
if(TARGET game_weapons_force_tests)
  # The tests take the demo disc's meshes and effects.
  target_compile_definitions(game_weapons_force_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_weapons_force_tests disc)
endif()
