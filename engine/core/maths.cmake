# Vectors, matrices, quaternions, table trigonometry, bounding boxes and intersections, splines.
target_sources(engine_core PRIVATE
  KedoTrig.cpp
  KedoVector.cpp
  KedoMatrix.cpp
  KedoQuaternion.cpp
  KedoSphere.cpp
  KedoIntersect.cpp
  KedoSpline.cpp
)
list(APPEND ENGINE_CORE_TESTS
  KedoScalar_test.cpp
  KedoTrig_test.cpp
  KedoVector_test.cpp
  KedoMatrix_test.cpp
  KedoQuaternion_test.cpp
  KedoSphere_test.cpp
  KedoIntersect_test.cpp
  KedoSpline_test.cpp
)
