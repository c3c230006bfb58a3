# The input map's readers: device names and binding files.
kedo_fuzz(input_names fuzz_input_names.cpp LIBS game_app_loop)
kedo_fuzz(input_bindings fuzz_input_bindings.cpp LIBS game_app_loop)
