# The background armies: a turn of soldier armies, a turn of flyer armies, and their drawing.
kedo_bench(armies bench_armies.cpp LIBS game_missions)
