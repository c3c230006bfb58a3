# views
kedo_bench(game_camera bench_game_camera.cpp LIBS game_player_views)
# One frame of the player's view inside a run of the demo world: the processor's side without a
# graphics device, and the whole frame beside the terrain alone on the offscreen context.
foreach(kind cpu gpu)
  kedo_bench(view_frame_${kind} bench_view_frame.cpp LIBS game_app_loop game_shell platform engine_render_gc
    host_dvd host_gx host_audio host_pad host_os)
  target_compile_definitions(bench_view_frame_${kind} PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc"
    KEDO_VIEW_FRAME_GPU=$<STREQUAL:${kind},gpu>)
  add_dependencies(bench_view_frame_${kind} disc)
endforeach()
kedo_bench(hud bench_hud.cpp LIBS game_player_views)
# The objective marker's mesh comes from the demo disc.
target_compile_definitions(bench_hud PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc")
add_dependencies(bench_hud disc)
kedo_bench(cinematic bench_cinematic.cpp LIBS game_player_views)
