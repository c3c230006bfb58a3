# The graphics state: the GX calls, vertex assembly, display lists, the shader key and the
# back-end interface with its null back end.
list(APPEND HOST_GX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GXState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GXTransform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GXTev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GXVertex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GXDisplayList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GXShaderKey.cpp
)
list(APPEND HOST_GX_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/GXState_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GXVertex_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GXShaderKey_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GXDisplayList_test.cpp
)
