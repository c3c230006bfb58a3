# Readers of the asset files: console texture files and terrain files.
kedo_fuzz(gct_texture fuzz_gct_texture.cpp LIBS engine_render_texfile host_gx)
kedo_fuzz(terrain fuzz_terrain.cpp LIBS engine_render_gc)
