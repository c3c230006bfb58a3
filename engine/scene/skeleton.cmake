# Skeletons: end effectors and their solvers, channels, poses and multi-channel mixing.
target_sources(engine_scene PRIVATE
  skeleton/KedoSkeleton.cpp
  skeleton/KedoSkeletonEndEffectorNode.cpp
  skeleton/KedoEffectorChannel.cpp
  skeleton/KedoMultiChannelSkeleton.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  skeleton/KedoSkeleton_test.cpp
  skeleton/KedoSkeletonEndEffectorNode_test.cpp
  skeleton/KedoEffectorChannel_test.cpp
  skeleton/KedoMultiChannelSkeleton_test.cpp
)
