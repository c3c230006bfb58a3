# Explosions, grenades and detonators, beams, and the kinds and light shape installed for the program.
target_sources(game_weapons PRIVATE
  BeamClass.cpp
  DetonatorClass.cpp
  DetonatorPhysics.cpp
  ExplosionClass.cpp
  ExplosionPhysics.cpp
  GrenadeClass.cpp
  GrenadePhysics.cpp
  OrdnanceKinds.cpp
)
kedo_tests(game_weapons_explosion_tests
  BeamClass_test.cpp
  DetonatorPhysics_test.cpp
  ExplosionPhysics_test.cpp
  LIBS game_weapons game_objects game_app)
if(TARGET game_weapons_explosion_tests)
  # The stock explosions are read from the demo disc.
  target_compile_definitions(game_weapons_explosion_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_weapons_explosion_tests disc)
endif()
