# Readers of the world environment's files.
kedo_fuzz(pse fuzz_pse.cpp LIBS game_environment)
