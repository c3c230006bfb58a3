# The configuration language: tokenizer, value nodes, parser and function scopes.
target_sources(engine_config PRIVATE
  TBuf.cpp
  VNode.cpp
  PTree.cpp
  FScope.cpp
)
list(APPEND ENGINE_CONFIG_TESTS
  TBuf_test.cpp
  VNode_test.cpp
  PTree_test.cpp
  FScope_test.cpp
)
