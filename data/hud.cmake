# The in-mission HUD's pointer arrow: data/src/hud/objective_arrow_1.mesh.txt (meshpack's text form)
# packed into Data/Meshes, where the game's search paths find "objective_arrow_1.msh" by its bare name.
set(HUD_ARROW ${CMAKE_CURRENT_BINARY_DIR}/hud/objective_arrow_1.gcm)
add_custom_command(OUTPUT ${HUD_ARROW}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/hud
  COMMAND meshpack ${CMAKE_CURRENT_SOURCE_DIR}/src/hud/objective_arrow_1.mesh.txt ${HUD_ARROW}
  DEPENDS meshpack ${CMAKE_CURRENT_SOURCE_DIR}/src/hud/objective_arrow_1.mesh.txt
  COMMENT "Packing mesh objective_arrow_1")
demo_disc_add(hud_meshes Data/Meshes ${HUD_ARROW})
