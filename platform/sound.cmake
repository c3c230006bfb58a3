# Sound engine: the portable core (script, descriptions, categories, buffers, controllers, queues)
# and the console back end over host/audio.
target_link_libraries(platform PUBLIC engine_config)
target_sources(platform PRIVATE
  SoundEngine.cpp
  Sound.cpp
  SoundCategory.cpp
  SoundController.cpp
  MusicController.cpp
  SoundBuffer.cpp
  SoundQueue.cpp
  SoundEngineGC.cpp
  SampleGC.cpp
  SoundBufferGC.cpp
  StreamBufferManager.cpp
  MusicControllerGC.cpp
)
target_link_libraries(platform PUBLIC host_audio)
kedo_tests(platform_sound_tests
  SoundEngine_test.cpp
  SoundCategory_test.cpp
  SoundBuffer_test.cpp
  SoundQueue_test.cpp
  MusicController_test.cpp
  SoundEngineGC_test.cpp
  SoundBufferGC_test.cpp
  StreamBufferManager_test.cpp
  MusicControllerGC_test.cpp
  LIBS platform)
