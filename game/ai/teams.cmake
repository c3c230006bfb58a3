# teams
# Teams of computer-driven units steered as a whole: groups that hand every order on to their
# members. Part of the library of the unit controller they drive.
target_sources(game_ai_world PRIVATE
  BroadcastCommand.cpp
  Group.cpp
  GroupController.cpp
)
kedo_tests(game_ai_teams_tests GroupController_test.cpp LIBS game_ai_world)
