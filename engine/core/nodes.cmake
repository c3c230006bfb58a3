# The node base classes of the scene tree, the configuration tree and the console's variables.
target_sources(engine_core PRIVATE
  KedoBaseNode.cpp
)
list(APPEND ENGINE_CORE_TESTS
  KedoBaseNode_test.cpp
)
