# The font file reader, both kinds.
kedo_fuzz(font fuzz_font.cpp LIBS game_views)
