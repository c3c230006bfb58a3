# Object header and type identity, allocators (with the video driver's fixed buffers, carved from
# the arena when the engine's heap is made), name CRCs, platform start-up and the engine start-up.
target_sources(engine_core PRIVATE
  KedoRef.cpp
  KedoUnknown.cpp
  KedoAllocator.cpp
  gcDriverMemory.cpp
  KedoCRC.cpp
  KedoPlatform.cpp
  KedoStartup.cpp
)
list(APPEND ENGINE_CORE_TESTS
  KedoRef_test.cpp
  KedoAllocator_test.cpp
  KedoCRC_test.cpp
  KedoPlatform_test.cpp
)
# Start-up is tested in a program of its own, where the engine is still down when the test begins.
kedo_tests(engine_core_startup_tests KedoStartup_test.cpp LIBS engine_core)
