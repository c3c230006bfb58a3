# Skinned meshes and cloth: skin geometry, cloth geometry and the cloth simulation.
target_sources(engine_scene PRIVATE
  KedoSkinGeometry.cpp
  KedoClothGeometry.cpp
  KedoClothPhysics.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  KedoSkinGeometry_test.cpp
  KedoClothGeometry_test.cpp
  KedoClothPhysics_test.cpp
)
