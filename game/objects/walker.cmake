# walker
# The legged kinds on the craft classes: the walker's class, body dynamics, animation channels and
# leg placement, and the person class built on it, in the units library.
target_sources(game_units PRIVATE
  PersonClass.cpp
  WalkerClass.cpp
  WalkerDynamics.cpp
  WalkerPhysics.cpp
  WalkerPhysicsChannels.cpp
)
kedo_tests(game_units_walker_tests
  WalkerClass_test.cpp
  WalkerDynamics_test.cpp
  WalkerPhysics_test.cpp
  LIBS game_units)
if(TARGET game_units_walker_tests)
  # The class tests take the demo disc's meshes.
  target_compile_definitions(game_units_walker_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_units_walker_tests disc)
endif()
