# The sound script reader.
kedo_fuzz(soundscript fuzz_soundscript.cpp LIBS platform)
# The sound bank's table and name list, loaded by the console sound engine.
kedo_fuzz(soundbank fuzz_soundbank.cpp LIBS platform)
