# Readers of the AI's files.
kedo_fuzz(aigrid fuzz_aigrid.cpp LIBS game_ai)
