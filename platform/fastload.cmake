find_package(ZLIB REQUIRED)
target_sources(platform PRIVATE disc/FastLoadImage.cpp disc/FastLoad.cpp)
target_link_libraries(platform PUBLIC ZLIB::ZLIB host_hio)
list(APPEND PLATFORM_SERVICES_TESTS disc/FastLoadImage_test.cpp disc/FastLoad_test.cpp)
