target_sources(platform PRIVATE card/SaveDevice.cpp card/SaveFile.cpp card/MemCardGC.cpp)
target_link_libraries(platform PUBLIC host_card engine_config)
list(APPEND PLATFORM_SERVICES_TESTS card/MemCardGC_test.cpp)
