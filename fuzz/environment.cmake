# Readers of the world environment's files. The particle system reaches the game's worlds, whose
# classes the sanitiser's type checks of this preset need from the object model.
kedo_fuzz(pse fuzz_pse.cpp LIBS game_environment game_objects)
