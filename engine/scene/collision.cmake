# Rigid bodies, collision shapes, polygon soups and their bounding-box trees.
target_sources(engine_scene PRIVATE
  collision/KedoRigidBody.cpp
  collision/KedoCollision.cpp
  collision/KedoPolySoup.cpp
  collision/KedoAABB.cpp
  collision/KedoAABBBuild.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  collision/KedoRigidBody_test.cpp
  collision/KedoCollision_test.cpp
  collision/KedoAABB_test.cpp
  collision/KedoAABBLoad_test.cpp
  collision/KedoPolySoup_test.cpp
)
