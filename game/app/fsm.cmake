# fsm
# The order records and the command-queue controller the team controllers build on. The application
# core's teams derive from the controller, so these sources are part of its base library.
target_sources(game_app PRIVATE
  CmdInfoRecord.cpp
  FsmController.cpp
)
kedo_tests(game_ai_fsm_tests FsmController_test.cpp LIBS game_app game_objects)
