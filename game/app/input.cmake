# The input map: control tables, binding files, the "inputbind" console scope, saved bindings.
target_sources(game_app PRIVATE
  InputMap.cpp
)
kedo_tests(game_app_input_tests
  InputMap_test.cpp
  LIBS game_app)
