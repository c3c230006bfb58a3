# Texture decoding: CMPR throughput (compressed bytes in), RGBA8 and I8 for reference.
kedo_bench(gx_texture bench_gx_texture.cpp LIBS host_gx)
# Texture palette files: the save icon's load and lookups from a disc in memory (aim: 20 us).
kedo_bench(tex_palette bench_tex_palette.cpp LIBS host_tex)
target_compile_definitions(bench_tex_palette PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_tex_palette disc)
