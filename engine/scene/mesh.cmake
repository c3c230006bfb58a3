# Mesh files: the reader, the loading context, entities, the mesh cache and the loader registry.
target_sources(engine_scene PRIVATE
  mesh/KedoMeshContext.cpp
  mesh/MSH.cpp
  mesh/MSHModel.cpp
  mesh/MSHSegment.cpp
  mesh/MSHLight.cpp
  mesh/KedoEntity.cpp
  mesh/MeshCache.cpp
  mesh/ObjectBuildUtils.cpp
  mesh/MeshLoader.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  mesh/MSH_test.cpp
  mesh/KedoMeshContext_test.cpp
  mesh/KedoEntity_test.cpp
  mesh/MeshCache_test.cpp
)
