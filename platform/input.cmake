# Pad input and the logical controls over it.
target_sources(platform PRIVATE
  input/Input.cpp
  input/InputLogical.cpp
)
target_link_libraries(platform PUBLIC host_pad)
kedo_tests(platform_input_tests
  input/Input_test.cpp
  input/InputLogical_test.cpp
  disc/GCFile_test.cpp
  disc/DVDErr_test.cpp
  rules/ROMFont_test.cpp
  rules/TRCManager_test.cpp
  LIBS platform)
