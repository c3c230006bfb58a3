# The mesh viewer's scene, a grid of vehicles, drawn and presented on the OpenGL back end offscreen.
kedo_bench(meshview bench_meshview.cpp LIBS tools_meshview tools_disc)
target_compile_definitions(bench_meshview PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_meshview disc)
