# app
kedo_fuzz(worldfile fuzz_worldfile.cpp LIBS game_app_loop)
kedo_fuzz(objectclass fuzz_objectclass.cpp LIBS game_units)
kedo_fuzz(pad_script fuzz_pad_script.cpp ${CMAKE_SOURCE_DIR}/main/PadScript.cpp LIBS host_pad host_os)
kedo_fuzz(drive fuzz_drive.cpp ${CMAKE_SOURCE_DIR}/main/DriveScript.cpp ${CMAKE_SOURCE_DIR}/main/PadScript.cpp
  LIBS host_pad host_os)
kedo_fuzz(journal_header fuzz_journal_header.cpp ${CMAKE_SOURCE_DIR}/main/JournalFile.cpp LIBS engine_core)
kedo_fuzz(game_terrain fuzz_game_terrain.cpp LIBS game_terrain)
kedo_fuzz(itemdesc fuzz_itemdesc.cpp LIBS game_missions)
kedo_fuzz(save_image fuzz_save_image.cpp LIBS game_shell)
kedo_fuzz(camera_animation fuzz_camera_animation.cpp LIBS game_shell)
kedo_fuzz(bridge_config fuzz_bridge_config.cpp LIBS game_shell)
