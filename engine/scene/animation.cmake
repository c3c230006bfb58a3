# Animations: the animation file and cache, key-frame sets, sampling and events.
target_sources(engine_scene PRIVATE
  animation/KedoAnimation.cpp
  animation/KedoAnimationEvaluation.cpp
  animation/KedoAnimationCache.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  animation/KedoAnimation_test.cpp
  animation/KedoAnimationCache_test.cpp
)
