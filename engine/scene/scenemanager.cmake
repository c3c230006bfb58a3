# The scene manager, the ground-plane grid it files objects in (the game's physics manager uses the
# same grid), and the hooks through which it calls the renderer and the game.
target_sources(engine_scene PRIVATE
  TreeGrid.cpp
  SceneHooks.cpp
  KedoSceneManager.cpp
)
list(APPEND ENGINE_SCENE_TESTS TreeGrid_test.cpp)
# The manager's test drives a video device, whose base class the renderer provides; the scene
# library itself only calls the device through its interface.
kedo_tests(engine_scene_manager_tests KedoSceneManager_test.cpp LIBS engine_render engine_scene)
