# Explosions, grenades and detonators, beams, and the kinds and light shape installed for the program.
target_sources(game_weapons PRIVATE
  explosions/BeamClass.cpp
  explosions/DetonatorClass.cpp
  explosions/DetonatorPhysics.cpp
  explosions/ExplosionClass.cpp
  explosions/ExplosionPhysics.cpp
  explosions/GrenadeClass.cpp
  explosions/GrenadePhysics.cpp
  explosions/OrdnanceKinds.cpp
)
kedo_tests(game_weapons_explosion_tests
  explosions/BeamClass_test.cpp
  explosions/DetonatorPhysics_test.cpp
  explosions/ExplosionPhysics_test.cpp
  LIBS game_weapons game_objects game_app)
if(TARGET game_weapons_explosion_tests)
  # The stock explosions are read from the demo disc.
  target_compile_definitions(game_weapons_explosion_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_weapons_explosion_tests disc)
endif()
