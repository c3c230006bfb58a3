# Pad input and the logical controls over it.
target_sources(platform PRIVATE
  Input.cpp
  InputLogical.cpp
)
target_link_libraries(platform PUBLIC host_pad)
kedo_tests(platform_input_tests
  Input_test.cpp
  InputLogical_test.cpp
  GCFile_test.cpp
  DVDErr_test.cpp
  ROMFont_test.cpp
  TRCManager_test.cpp
  LIBS platform)
