# One frame of the sound engine's update with 45 active buffers.
kedo_bench(sound_update bench_sound_update.cpp LIBS platform)
