# Rigid bodies, collision shapes, polygon soups and their bounding-box trees.
target_sources(engine_scene PRIVATE
  KedoRigidBody.cpp
  KedoCollision.cpp
  KedoPolySoup.cpp
  KedoAABB.cpp
  KedoAABBBuild.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  KedoRigidBody_test.cpp
  KedoCollision_test.cpp
  KedoAABB_test.cpp
  KedoAABBLoad_test.cpp
  KedoPolySoup_test.cpp
)
