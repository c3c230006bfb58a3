# Fonts: reading a font with its page packing, and drawing text.
kedo_bench(font bench_font.cpp LIBS game_views engine_render_gc)
