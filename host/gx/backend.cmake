# The OpenGL back end: contexts, frame buffer, texture cache, generated programs, presentation.
list(APPEND HOST_GX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GLBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLBackendPresent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLDrawState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLFrameBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLHeldFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLPng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLProgram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLTextureCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderGenFragment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderGenVertex.cpp
)

list(APPEND HOST_GX_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/GLHeldFrames_test.cpp
)

# Pixel tests through an offscreen context (skipped with a message where none can be made).
kedo_tests(host_gx_gl_tests
  ${CMAKE_CURRENT_LIST_DIR}/GLBackend_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLFrameBuffer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderGen_test.cpp
  LIBS host_gx)
