# The sound engine's headless scene: a WAV of overlapping sounds and music, measured by its test.
kedo_tool(sndscene sndscene.cpp LIBS platform)
if(KEDO_TESTS)
  kedo_tests(tools_sndscene_tests SoundScene_test.cpp LIBS engine_core)
  target_compile_definitions(tools_sndscene_tests PRIVATE KEDO_SNDSCENE="$<TARGET_FILE:sndscene>"
    KEDO_SNDBANK="$<TARGET_FILE:sndbank>")
  add_dependencies(tools_sndscene_tests sndscene sndbank)
endif()
