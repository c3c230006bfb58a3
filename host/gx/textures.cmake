# The console's texture formats: sizes and decoding to RGBA.
list(APPEND HOST_GX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TexFormat.cpp
)
list(APPEND HOST_GX_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/TexFormat_test.cpp
)
