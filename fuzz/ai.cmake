# Readers of the AI's files.
kedo_fuzz(aigrid fuzz_aigrid.cpp LIBS game_ai)
kedo_fuzz(pathfile fuzz_pathfile.cpp LIBS game_ai)
