# Stand-ins for parts of the application core that the engine already calls.
target_sources(game_app PRIVATE
  KedoPredict.cpp
)
list(APPEND GAME_APP_TESTS
  KedoPredict_test.cpp
)
