# The demo worlds' AI data: each world's AI grid, packed from the grid picture made with the valley's
# pictures (the valley on the world grid, 120 x 120 cells of 8 m), and its designer paths from their
# text form. Both files take the world's stem.
set(AI_DIR ${CMAKE_CURRENT_BINARY_DIR}/ai)
function(demo_ai_world stem title)
  add_custom_command(OUTPUT ${AI_DIR}/${stem}.AIM
    COMMAND ${CMAKE_COMMAND} -E make_directory ${AI_DIR}
    COMMAND aimpack ${VALLEY_DIR}/valley_ai.png ${AI_DIR}/${stem}.AIM
    DEPENDS aimpack ${VALLEY_DIR}/valley_ai.png
    COMMENT "Packing the ${title} world's AI grid")
  add_custom_command(OUTPUT ${AI_DIR}/${stem}.PTH
    COMMAND ${CMAKE_COMMAND} -E make_directory ${AI_DIR}
    COMMAND pthpack ${CMAKE_CURRENT_SOURCE_DIR}/src/ai/${stem}_paths.txt ${AI_DIR}/${stem}.PTH
    DEPENDS pthpack ${CMAKE_CURRENT_SOURCE_DIR}/src/ai/${stem}_paths.txt
    COMMENT "Packing the ${title} world's paths")
endfunction()
demo_ai_world(demo demo)
demo_disc_add(ai . ${AI_DIR}/demo.AIM ${AI_DIR}/demo.PTH)
# The battle world takes the same grid picture and paths of its own.
demo_ai_world(battle battle)
demo_disc_add(ai_battle . ${AI_DIR}/battle.AIM ${AI_DIR}/battle.PTH)
# The hero world takes the same grid picture and paths of its own.
demo_ai_world(hero hero)
demo_disc_add(ai_hero . ${AI_DIR}/hero.AIM ${AI_DIR}/hero.PTH)
# The air world takes the same grid picture and paths of its own: the landing pads and the
# collector's round.
demo_ai_world(air air)
demo_disc_add(ai_air . ${AI_DIR}/air.AIM ${AI_DIR}/air.PTH)
# world2: the unit-test world's grid and paths.
demo_ai_world(unittest unittest)
demo_disc_add(ai_unittest . ${AI_DIR}/unittest.AIM ${AI_DIR}/unittest.PTH)
# The storm and walking worlds need no paths, only the grid their units stand on.
foreach(stem storm storm_night walk)
  add_custom_command(OUTPUT ${AI_DIR}/${stem}.AIM
    COMMAND ${CMAKE_COMMAND} -E make_directory ${AI_DIR}
    COMMAND aimpack ${VALLEY_DIR}/valley_ai.png ${AI_DIR}/${stem}.AIM
    DEPENDS aimpack ${VALLEY_DIR}/valley_ai.png
    COMMENT "Packing the ${stem} world's AI grid")
  demo_disc_add(ai_${stem} . ${AI_DIR}/${stem}.AIM)
endforeach()
# The war world (two armies of fifty): the same grid picture, and each army's lanes toward the other.
demo_ai_world(war war)
demo_disc_add(ai_war . ${AI_DIR}/war.AIM ${AI_DIR}/war.PTH)
