# Portable materials, lights and surfaces, and the loader registries.
target_sources(engine_scene PRIVATE
  KedoMaterial.cpp
  KedoLight.cpp
  KedoSurface.cpp
  ResourceLoader.cpp
)
# The ".gct" row of the surface-loader table.
target_link_libraries(engine_scene PUBLIC engine_render_gc_texfile)
list(APPEND ENGINE_SCENE_TESTS
  KedoMaterial_test.cpp
  KedoLight_test.cpp
  KedoSurface_test.cpp
  ResourceLoader_test.cpp
)
