target_sources(platform PRIVATE SaveDevice.cpp SaveFile.cpp MemCardGC.cpp)
target_link_libraries(platform PUBLIC host_card engine_config)
list(APPEND PLATFORM_SERVICES_TESTS MemCardGC_test.cpp)
