# Portable materials, lights and surfaces, and the loader registries.
target_sources(engine_scene PRIVATE
  surfaces/KedoMaterial.cpp
  surfaces/KedoLight.cpp
  surfaces/KedoSurface.cpp
  surfaces/ResourceLoader.cpp
)

list(APPEND ENGINE_SCENE_TESTS
  surfaces/KedoMaterial_test.cpp
  surfaces/KedoLight_test.cpp
  surfaces/KedoSurface_test.cpp
  surfaces/ResourceLoader_test.cpp
)
