# Scene objects, transforms, geometries, segments, static mesh and procedural geometries.
target_sources(engine_scene PRIVATE
  KedoObject.cpp
  KedoTransform.cpp
  KedoGeometry.cpp
  KedoSegment.cpp
  KedoMeshGeometry.cpp
  KedoProceduralGeometry.cpp
)
list(APPEND ENGINE_SCENE_TESTS
  KedoObject_test.cpp
  KedoTransform_test.cpp
  KedoMeshGeometry_test.cpp
  KedoProceduralGeometry_test.cpp
)
