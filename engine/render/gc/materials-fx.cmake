# The environment-mapped, bump and screen-effect material kinds.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcEnvMapMaterials.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcEffectMaterials.cpp
)
