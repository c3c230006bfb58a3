# The name audit's bookkeeping per name (aim: 50 ns or less).
kedo_bench(name_audit bench_name_audit.cpp LIBS game_missions)
