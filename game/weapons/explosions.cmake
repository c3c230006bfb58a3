# Explosions, and the kinds and light shape installed for the program.
target_sources(game_weapons PRIVATE
  ExplosionClass.cpp
  ExplosionPhysics.cpp
  OrdnanceKinds.cpp
)
kedo_tests(game_weapons_explosion_tests
  ExplosionPhysics_test.cpp
  LIBS game_weapons game_objects game_app)
