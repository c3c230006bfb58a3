# console: the console camera, render descriptors and their writers and cookies, hardware lights,
# with the graphics-memory and render-state stand-ins they use.
list(APPEND ENGINE_RENDER_GC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gcBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcTextureStages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptorCooky.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptorStatic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptorSkin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptorReflective.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcLight.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcCamera.cpp
)
list(APPEND ENGINE_RENDER_GC_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptorCooky_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptorStatic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptorSkin_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcRenderDescriptorReflective_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcLight_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gcCamera_test.cpp
)
