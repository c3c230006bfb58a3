# The sound-bank builder: WAV files and a list into "sound.spt", "sound.spd" and "sound.inc", and
# WAV into disc-stream music.
add_library(tools_sndbank STATIC sndbank_encode.cpp)
target_link_libraries(tools_sndbank PUBLIC host_audio)
kedo_tool(sndbank sndbank.cpp LIBS tools_sndbank)
kedo_tool(sndbank_gen sndbank_gen.cpp LIBS host_audio)
if(KEDO_TESTS)
  kedo_tests(tools_sndbank_tests sndbank_test.cpp LIBS tools_sndbank)
  target_compile_definitions(tools_sndbank_tests PRIVATE KEDO_SNDBANK="$<TARGET_FILE:sndbank>")
  add_dependencies(tools_sndbank_tests sndbank)
endif()
