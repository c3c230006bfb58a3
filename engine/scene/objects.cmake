# Scene objects, transforms, geometries, segments, static mesh and procedural geometries.
target_sources(engine_scene PRIVATE
  objects/KedoObject.cpp
  objects/KedoTransform.cpp
  objects/KedoGeometry.cpp
  objects/KedoSegment.cpp
  objects/KedoMeshGeometry.cpp
  objects/KedoProceduralGeometry.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  objects/KedoObject_test.cpp
  objects/KedoTransform_test.cpp
  objects/KedoMeshGeometry_test.cpp
  objects/KedoProceduralGeometry_test.cpp
)
