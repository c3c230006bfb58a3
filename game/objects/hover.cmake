# hover
# The hover craft kind on the craft classes: its tuning, dynamics, steering answers, fin grid, class
# and physics, in the units library; the flyer and carrier kinds built on it.
target_sources(game_units PRIVATE
  CarrierClass.cpp
  CarrierPhysics.cpp
  FlyerClass.cpp
  FlyerDynamics.cpp
  FlyerPhysics.cpp
  FlyerSteering.cpp
  FlyerTuning.cpp
  HoverCraftClass.cpp
  HoverDynamics.cpp
  HoverPhysics.cpp
  HoverPoseGrid.cpp
  HoverSteering.cpp
)
target_link_libraries(game_units PUBLIC game_views game_multiplayer)
kedo_tests(game_units_hover_tests
  CarrierPhysics_test.cpp
  FlyerDynamics_test.cpp
  FlyerPhysics_test.cpp
  FlyerSteering_test.cpp
  HoverCraftClass_test.cpp
  HoverDynamics_test.cpp
  HoverPoseGrid_test.cpp
  HoverSteering_test.cpp
  HoverPhysics_test.cpp
  LIBS game_units)
if(TARGET game_units_hover_tests)
  # The class tests take the demo disc's meshes.
  target_compile_definitions(game_units_hover_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_units_hover_tests disc)
endif()
