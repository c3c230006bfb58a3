# walker
# The legged kinds on the craft classes: the walker's class, body dynamics, animation channels and
# leg placement, and the person class built on it, in the units library.
target_sources(game_units PRIVATE
  walker/PersonClass.cpp
  walker/WalkerClass.cpp
  walker/WalkerDynamics.cpp
  walker/WalkerPhysics.cpp
  walker/WalkerPhysicsChannels.cpp
)
kedo_tests(game_units_walker_tests
  walker/WalkerClass_test.cpp
  walker/WalkerDynamics_test.cpp
  walker/WalkerPhysics_test.cpp
  LIBS game_units)
if(TARGET game_units_walker_tests)
  # The class tests take the demo disc's meshes.
  target_compile_definitions(game_units_walker_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_units_walker_tests disc)
endif()
