# The registry of sounds started for the game (handles for mission scripts).
target_sources(game_app PRIVATE SoundList.cpp SquadCommandSounds.cpp)
kedo_tests(game_app_sound_tests SoundList_test.cpp LIBS game_app)
