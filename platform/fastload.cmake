find_package(ZLIB REQUIRED)
target_sources(platform PRIVATE FastLoadImage.cpp FastLoad.cpp)
target_link_libraries(platform PUBLIC ZLIB::ZLIB host_hio)
list(APPEND PLATFORM_SERVICES_TESTS FastLoadImage_test.cpp FastLoad_test.cpp)
