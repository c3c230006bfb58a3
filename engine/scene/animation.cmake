# Animations: the animation file and cache, key-frame sets, sampling and events.
target_sources(engine_scene PRIVATE
  KedoAnimation.cpp
  KedoAnimationEvaluation.cpp
  KedoAnimationCache.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  KedoAnimation_test.cpp
  KedoAnimationCache_test.cpp
)
