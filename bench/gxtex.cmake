# Texture decoding: CMPR throughput (compressed bytes in), RGBA8 and I8 for reference.
kedo_bench(gx_texture bench_gx_texture.cpp LIBS host_gx)
