target_sources(platform PRIVATE PagingAllocator.cpp VMHandler.cpp)
set(PLATFORM_SERVICES_TESTS PagingAllocator_test.cpp)
