# The file reader, the clock, the journal and sync values, config.ini, random numbers, the profiler.
target_sources(engine_core PRIVATE
  KedoFile.cpp
  KedoFileScan.cpp
  KedoTime.cpp
  KedoJournal.cpp
  KedoConfig.cpp
  KedoRand.cpp
  KedoProfiler.cpp
)
list(APPEND ENGINE_CORE_TESTS
  KedoFile_test.cpp
  KedoTime_test.cpp
  KedoJournal_test.cpp
  KedoConfig_test.cpp
  KedoRand_test.cpp
  KedoProfiler_test.cpp
)
