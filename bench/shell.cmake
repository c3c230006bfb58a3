# The front end's widgets: texts, searches, effects and the shell harness's widget scene.
kedo_bench(shell_widgets bench_shell_widgets.cpp ${CMAKE_SOURCE_DIR}/tests/ShellWidgetsScene.cpp
  LIBS game_objects game_shell game_app engine_render_gc)
# The scene's figure comes from the demo disc.
target_compile_definitions(bench_shell_widgets PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_shell_widgets disc)
# The background's camera transitions: reading the bridge configuration, requests and posing.
kedo_bench(shell_background bench_shell_background.cpp LIBS game_shell)
