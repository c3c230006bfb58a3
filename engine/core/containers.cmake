target_sources(engine_core PRIVATE
  RedBlackNode.cpp
  KedoStack.cpp
  KedoUserData.cpp
)
list(APPEND ENGINE_CORE_TESTS
  KedoTree_test.cpp
  KedoList_test.cpp
  KedoCache_test.cpp
  KedoHeap_test.cpp
  KedoPathFinder_test.cpp
  KedoStack_test.cpp
  KedoArray_test.cpp
  KedoUserData_test.cpp
)
