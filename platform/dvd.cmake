# The prioritised disc read that the engine's file reader goes through.
target_sources(platform PRIVATE
  disc/DVDReadPrio.cpp
)
list(APPEND PLATFORM_TESTS
  disc/DVDReadPrio_test.cpp
)
