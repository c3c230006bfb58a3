target_sources(engine_scene PRIVATE
  KedoBaseNode.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  KedoBaseNode_test.cpp
)
