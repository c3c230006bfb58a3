# hover
# The hover craft kind on the craft classes: its tuning, dynamics, steering answers, fin grid, class
# and physics, in the units library; the flyer and carrier kinds built on it.
target_sources(game_units PRIVATE
  hover/CarrierClass.cpp
  hover/CarrierPhysics.cpp
  hover/FlyerClass.cpp
  hover/FlyerDynamics.cpp
  hover/FlyerPhysics.cpp
  hover/FlyerSteering.cpp
  hover/FlyerTuning.cpp
  hover/HoverCraftClass.cpp
  hover/HoverDynamics.cpp
  hover/HoverPhysics.cpp
  hover/HoverPoseGrid.cpp
  hover/HoverSteering.cpp
)
target_link_libraries(game_units PUBLIC game_views game_multiplayer)
kedo_tests(game_units_hover_tests
  hover/CarrierPhysics_test.cpp
  hover/FlyerDynamics_test.cpp
  hover/FlyerPhysics_test.cpp
  hover/FlyerSteering_test.cpp
  hover/HoverCraftClass_test.cpp
  hover/HoverDynamics_test.cpp
  hover/HoverPoseGrid_test.cpp
  hover/HoverSteering_test.cpp
  hover/HoverPhysics_test.cpp
  LIBS game_units)
if(TARGET game_units_hover_tests)
  # The class tests take the demo disc's meshes.
  target_compile_definitions(game_units_hover_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_units_hover_tests disc)
endif()
