target_sources(platform PRIVATE loadreport/Batch.cpp loadreport/ArtInfo.cpp)
target_link_libraries(platform PUBLIC engine_render)
list(APPEND PLATFORM_SERVICES_TESTS loadreport/LoadReport_test.cpp)
# The platform services' own test program (memory card, paging, fast loader, movies, load report).
kedo_tests(platform_services_tests ${PLATFORM_SERVICES_TESTS} LIBS platform ${PLATFORM_SERVICES_TEST_LIBS})
