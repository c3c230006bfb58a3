# blades
# The hero's weapons without force: blades that cut while swung, and throwers with the blades they
# throw, which fly out, are steered and come back.
target_sources(game_weapons PRIVATE
  blades/MeleeClass.cpp
  blades/MeleePhysics.cpp
  blades/ThrowerClass.cpp
  blades/ThrowerPhysics.cpp
  blades/ThrownClass.cpp
  blades/ThrownPhysics.cpp
)
kedo_tests(game_weapons_blades_tests
  blades/MeleePhysics_test.cpp
  blades/ThrowerPhysics_test.cpp
  LIBS game_weapons game_units game_app)
if(TARGET game_weapons_blades_tests)
  # The tests take the demo disc's meshes and effects.
  target_compile_definitions(game_weapons_blades_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_weapons_blades_tests disc)
endif()
