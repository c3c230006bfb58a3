target_sources(platform PRIVATE PagingAllocator.cpp)
list(APPEND PLATFORM_TESTS PagingAllocator_test.cpp)
