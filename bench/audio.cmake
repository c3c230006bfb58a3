# Mixing one second of 64 DSP-ADPCM voices with rate conversion.
kedo_bench(audio_mix bench_audio_mix.cpp LIBS host_audio)
