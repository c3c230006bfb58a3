# teams
# Teams of computer-driven units steered as a whole: groups that hand every order on to their
# members, and formation flocks (the player's squad and computer-driven formations) whose members
# keep slots around a leader. Part of the library of the unit controller they drive.
target_sources(game_ai_world PRIVATE
  formations/AIFormationCtrl.cpp
  formations/BroadcastCommand.cpp
  formations/FlockQueries.cpp
  formations/FormationFlock.cpp
  formations/FormationFlockCtrl.cpp
  formations/Group.cpp
  formations/GroupController.cpp
  formations/PlayerFormationCtrl.cpp
  formations/Rv_FormationFlockAttackTask.cpp
  formations/Rv_FormationFlockDefendTask.cpp
  formations/Rv_FormationFlockFollowTask.cpp
  formations/Rv_FormationFlockTask.cpp
  formations/Rv_FollowLeaderTask.cpp
)
# The formation test drives a walker of the units library.
kedo_tests(game_ai_teams_tests formations/FormationFlock_test.cpp formations/GroupController_test.cpp formations/Rv_FollowLeaderTask_test.cpp
  LIBS game_ai_world game_units)
