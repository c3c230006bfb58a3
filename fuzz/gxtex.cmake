# Texture decoding of arbitrary images under arbitrary format and size headers.
kedo_fuzz(gx_texture fuzz_gx_texture.cpp LIBS host_gx)
