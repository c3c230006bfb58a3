# Texture decoding of arbitrary images under arbitrary format and size headers.
kedo_fuzz(gx_texture fuzz_gx_texture.cpp LIBS host_gx)
# Texture palette files read from the disc; seeds: the demo disc's save banner and icon.
kedo_fuzz(tex_palette fuzz_tex_palette.cpp LIBS host_tex engine_core)
