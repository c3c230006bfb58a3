# units
# The driven units: craft classes and craft physics with their turret parts, on which the hover,
# tread and walker kinds build. A library of its own above the object model and the weapons: a
# craft's class reads weapon classes, and weapons derive from the object model's classes.
add_library(game_units STATIC
  AnimTurretPhysics.cpp
  CraftClass.cpp
  CraftPhysics.cpp
  TurretPhysics.cpp
  UnitKinds.cpp
)
target_link_libraries(game_units PUBLIC game_objects game_weapons game_ai game_app game_environment
  game_multiplayer game_shell platform engine_scene engine_core)
