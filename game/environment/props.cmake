# props
# Foliage and small props placed around the camera from the terrain's foliage map and ".prp" file:
# the generator, its layers and models, the clusters and the two prop pools. Part of the terrain's
# library: the generator stands props on the terrain, the terrain starts it, and the collision
# proxies it places on the nearest props are game objects.
target_sources(game_terrain PRIVATE
  GrassSegment.cpp
  PropCluster.cpp
  PropGenerator.cpp
  PropLayer.cpp
  PropModel.cpp
  PropModelGrass.cpp
  PropModelMesh.cpp
  PropObjectGrass.cpp
  PropObjectMesh.cpp
)
kedo_tests(game_environment_props_tests
  PropGenerator_test.cpp
  PropCluster_test.cpp
  LIBS game_terrain engine_render_gc)
