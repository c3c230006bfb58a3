# The mission and map tables read at start-up.
kedo_bench(mission_tables bench_mission_tables.cpp LIBS game_shell)
