# props
# Foliage and small props placed around the camera from the terrain's foliage map and ".prp" file:
# the generator, its layers and models, the clusters and the two prop pools. Part of the terrain's
# library: the generator stands props on the terrain, the terrain starts it, and the collision
# proxies it places on the nearest props are game objects of its own.
target_sources(game_terrain PRIVATE
  props/GrassSegment.cpp
  props/PropCollisionObject.cpp
  props/PropCluster.cpp
  props/PropGenerator.cpp
  props/PropLayer.cpp
  props/PropModel.cpp
  props/PropModelGrass.cpp
  props/PropModelMesh.cpp
  props/PropObjectGrass.cpp
  props/PropObjectMesh.cpp
)
kedo_tests(game_environment_props_tests
  props/PropGenerator_test.cpp
  props/PropCluster_test.cpp
  props/PropCollisionObject_test.cpp
  LIBS game_terrain engine_render_gc)
if(TARGET game_environment_props_tests)
  # The collision proxies' test builds its objects in the object model's fixture, which reads the
  # demo disc.
  target_compile_definitions(game_environment_props_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
  add_dependencies(game_environment_props_tests disc)
endif()
