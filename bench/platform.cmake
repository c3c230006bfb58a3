# platform: one 640 x 480 movie frame decoded and converted into a 5-6-5 texture.
kedo_bench(movie_frame bench_movie_frame.cpp LIBS host_movie host_movie_testing)
