# The scene manager, the ground-plane grid it files objects in (the game's physics manager uses the
# same grid), and the hooks through which it calls the renderer and the game.
target_sources(engine_scene PRIVATE
  scenemanager/TreeGrid.cpp
  scenemanager/SceneHooks.cpp
  scenemanager/KedoSceneManager.cpp
)
list(APPEND ENGINE_SCENE_TESTS scenemanager/TreeGrid_test.cpp)
