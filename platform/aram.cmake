# Auxiliary-RAM allocator and transfer queue.
target_sources(platform PRIVATE
  ARAM_Allocater.cpp
  ARAM_Queue.cpp
)
target_link_libraries(platform PUBLIC host_audio)
list(APPEND PLATFORM_TESTS
  ARAM_Allocater_test.cpp
  ARAM_Queue_test.cpp
)
