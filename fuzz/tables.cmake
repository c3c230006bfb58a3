# The shell's mission and map tables and the bonus registry.
kedo_fuzz(mission_tables fuzz_mission_tables.cpp LIBS game_shell)
