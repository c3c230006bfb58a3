# Mesh files: the reader, the loading context, entities, the mesh cache and the loader registry.
target_sources(engine_scene PRIVATE
  KedoMeshContext.cpp
  MSH.cpp
  MSHModel.cpp
  MSHSegment.cpp
  MSHLight.cpp
  KedoEntity.cpp
  MeshCache.cpp
  ObjectBuildUtils.cpp
  MeshLoader.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  MSH_test.cpp
  KedoMeshContext_test.cpp
  KedoEntity_test.cpp
  MeshCache_test.cpp
)
