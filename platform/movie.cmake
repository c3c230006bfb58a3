target_sources(platform PRIVATE movie/MovieGC_bink.cpp movie/RAD3DImage.cpp)
target_link_libraries(platform PUBLIC host_movie engine_render_gc)
list(APPEND PLATFORM_SERVICES_TESTS movie/MovieGC_bink_test.cpp)
list(APPEND PLATFORM_SERVICES_TEST_LIBS host_movie_testing)
