# The sound table reader (and the voices it sets up), the DSP-ADPCM decoder, the WAV reader.
kedo_fuzz(sound_table fuzz_sound_table.cpp LIBS host_audio)
kedo_fuzz(sound_adpcm fuzz_sound_adpcm.cpp LIBS host_audio)
kedo_fuzz(sound_wav fuzz_sound_wav.cpp LIBS host_audio)
