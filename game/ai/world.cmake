# world
# The parts of the AI that need the terrain, the objects or the weapons: the planner's mission hooks
# (the grid's shape comes from the terrain), the region lists' view of the units, and the unit
# controller with its tasks and targeting. A library above the terrain, the objects and the weapons;
# what lower libraries call stays in game_ai, which reaches the units through the queries registered
# here. The scripts' order-queue switch, which lives above, is registered with the controller.
add_library(game_ai_world STATIC
  PathingFeature.cpp
  RegionFeature.cpp
  Rv_Controller.cpp
)
target_link_libraries(game_ai_world PUBLIC game_ai game_ai_records game_terrain game_objects game_weapons game_app
  engine_core)
target_sources(game_ai_world PRIVATE
  AiQueries.cpp
  AiTargeting.cpp
  AiUnitKinds.cpp
  AttackHelper.cpp
  GotoHelper.cpp
  GotoTask.cpp
  PathFollower.cpp
  Rv_AttackTask.cpp
  Rv_DefenseTask.cpp
  Rv_Avoid.cpp
  Rv_FlightController.cpp
  Rv_FlyAvoid.cpp
  Rv_GroundAvoid.cpp
  Rv_OffensiveController.cpp
  Rv_StationaryController.cpp
  Rv_Task.cpp
  SitFireTask.cpp
  SitTask.cpp
  TurretController.cpp
)
kedo_tests(game_ai_world_tests AttackHelper_test.cpp GotoTask_test.cpp Rv_AttackTask_test.cpp Rv_Avoid_test.cpp Rv_Controller_test.cpp Rv_Task_test.cpp LIBS game_ai_world)
# The controller kinds, the defence task and the turret controller.
kedo_tests(game_ai_unit_kinds_tests Rv_DefenseTask_test.cpp Rv_OffensiveController_test.cpp TurretController_test.cpp
  LIBS game_ai_world)
# Landings, cargo and collectors: the landing controller, the cargo record and task, and the
# garbage-collection task of flying units.
target_sources(game_ai_world PRIVATE
  CargoTask.cpp
  GarbageTask.cpp
  LandingController.cpp
)
kedo_tests(game_ai_air_tests CargoTask_test.cpp GarbageTask_test.cpp LandingController_test.cpp
  LIBS game_ai_world)
