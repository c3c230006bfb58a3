# teams
# Teams of computer-driven units steered as a whole: groups that hand every order on to their
# members, and formation flocks (the player's squad and computer-driven formations) whose members
# keep slots around a leader. Part of the library of the unit controller they drive.
target_sources(game_ai_world PRIVATE
  AIFormationCtrl.cpp
  BroadcastCommand.cpp
  FlockQueries.cpp
  FormationFlock.cpp
  FormationFlockCtrl.cpp
  Group.cpp
  GroupController.cpp
  PlayerFormationCtrl.cpp
  Rv_FormationFlockAttackTask.cpp
  Rv_FormationFlockDefendTask.cpp
  Rv_FormationFlockFollowTask.cpp
  Rv_FormationFlockTask.cpp
  Rv_FollowLeaderTask.cpp
)
kedo_tests(game_ai_teams_tests FormationFlock_test.cpp GroupController_test.cpp Rv_FollowLeaderTask_test.cpp
  LIBS game_ai_world)
