# Skeletons: end effectors and their solvers, channels, poses and multi-channel mixing.
target_sources(engine_scene PRIVATE
  KedoSkeleton.cpp
  KedoSkeletonEndEffectorNode.cpp
  KedoEffectorPose.cpp
  KedoEffectorChannel.cpp
  KedoMultiChannelSkeleton.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  KedoSkeleton_test.cpp
  KedoSkeletonEndEffectorNode_test.cpp
  KedoEffectorChannel_test.cpp
  KedoMultiChannelSkeleton_test.cpp
)
