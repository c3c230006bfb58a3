# The prioritised disc read that the engine's file reader goes through.
target_sources(platform PRIVATE
  DVDReadPrio.cpp
)
list(APPEND PLATFORM_TESTS
  DVDReadPrio_test.cpp
)
