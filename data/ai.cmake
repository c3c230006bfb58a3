# The demo world's AI data: its AI grid, packed from the grid picture made with the valley's pictures
# (the valley on the world grid, 120 x 120 cells of 8 m), and its designer paths from their text
# form.
set(AI_DIR ${CMAKE_CURRENT_BINARY_DIR}/ai)
add_custom_command(OUTPUT ${AI_DIR}/demo.AIM
  COMMAND ${CMAKE_COMMAND} -E make_directory ${AI_DIR}
  COMMAND aimpack ${VALLEY_DIR}/valley_ai.png ${AI_DIR}/demo.AIM
  DEPENDS aimpack ${VALLEY_DIR}/valley_ai.png
  COMMENT "Packing the demo world's AI grid")
add_custom_command(OUTPUT ${AI_DIR}/demo.PTH
  COMMAND ${CMAKE_COMMAND} -E make_directory ${AI_DIR}
  COMMAND pthpack ${CMAKE_CURRENT_SOURCE_DIR}/src/ai/demo_paths.txt ${AI_DIR}/demo.PTH
  DEPENDS pthpack ${CMAKE_CURRENT_SOURCE_DIR}/src/ai/demo_paths.txt
  COMMENT "Packing the demo world's paths")
demo_disc_add(ai . ${AI_DIR}/demo.AIM ${AI_DIR}/demo.PTH)
# The battle world takes the same grid picture and paths of its own; both files take the world's
# stem.
add_custom_command(OUTPUT ${AI_DIR}/battle.AIM
  COMMAND ${CMAKE_COMMAND} -E make_directory ${AI_DIR}
  COMMAND aimpack ${VALLEY_DIR}/valley_ai.png ${AI_DIR}/battle.AIM
  DEPENDS aimpack ${VALLEY_DIR}/valley_ai.png
  COMMENT "Packing the battle world's AI grid")
add_custom_command(OUTPUT ${AI_DIR}/battle.PTH
  COMMAND ${CMAKE_COMMAND} -E make_directory ${AI_DIR}
  COMMAND pthpack ${CMAKE_CURRENT_SOURCE_DIR}/src/ai/battle_paths.txt ${AI_DIR}/battle.PTH
  DEPENDS pthpack ${CMAKE_CURRENT_SOURCE_DIR}/src/ai/battle_paths.txt
  COMMENT "Packing the battle world's paths")
demo_disc_add(ai_battle . ${AI_DIR}/battle.AIM ${AI_DIR}/battle.PTH)
