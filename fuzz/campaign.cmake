# Readers of the campaign harness's text: world descriptions and scenario files.
kedo_fuzz(worlddesc fuzz_worlddesc.cpp LIBS tools_worlddesc)
kedo_fuzz(scenario fuzz_scenario.cpp LIBS tools_scenario)
