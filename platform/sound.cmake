# Sound engine: the portable core (script, descriptions, categories, buffers, controllers, queues)
# and the console back end over host/audio.
target_link_libraries(platform PUBLIC engine_config)
target_sources(platform PRIVATE
  sound/SoundEngine.cpp
  sound/Sound.cpp
  sound/SoundCategory.cpp
  sound/SoundController.cpp
  sound/MusicController.cpp
  sound/SoundBuffer.cpp
  sound/SoundQueue.cpp
  sound/SoundEngineGC.cpp
  sound/SampleGC.cpp
  sound/SoundBufferGC.cpp
  sound/StreamBufferManager.cpp
  sound/MusicControllerGC.cpp
)
target_link_libraries(platform PUBLIC host_audio)
kedo_tests(platform_sound_tests
  sound/SoundEngine_test.cpp
  sound/SoundCategory_test.cpp
  sound/SoundBuffer_test.cpp
  sound/SoundQueue_test.cpp
  sound/MusicController_test.cpp
  sound/SoundEngineGC_test.cpp
  sound/SoundBufferGC_test.cpp
  sound/StreamBufferManager_test.cpp
  sound/MusicControllerGC_test.cpp
  LIBS platform)
