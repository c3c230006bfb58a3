# Skinned meshes and cloth: skin geometry, cloth geometry and the cloth simulation.
target_sources(engine_scene PRIVATE
  cloth/KedoSkinGeometry.cpp
  cloth/KedoClothGeometry.cpp
  cloth/KedoClothPhysics.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  cloth/KedoSkinGeometry_test.cpp
  cloth/KedoClothGeometry_test.cpp
  cloth/KedoClothPhysics_test.cpp
)
