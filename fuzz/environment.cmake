# Readers of the world environment's files. The particle system reaches the game's worlds, whose
# classes the sanitiser's type checks of this preset take from the object model: it is named after
# the application core so that the linker meets it once the core has asked for it.
kedo_fuzz(pse fuzz_pse.cpp LIBS game_environment game_app game_objects)
# The sky file: every block the sky builds, applied, drawn and saved again.
kedo_fuzz(sky fuzz_sky.cpp LIBS game_environment game_app game_objects)
# The ".prp" prop file: the layers read, one cluster filled and emptied, the pools whole again.
kedo_fuzz(prp fuzz_prp.cpp LIBS game_terrain game_environment game_app game_objects)
# "LensFlare.odf": the corona's halo and bloom items, however many sections and however long names.
kedo_fuzz(lensflare fuzz_lensflare.cpp LIBS game_environment game_app game_objects)
