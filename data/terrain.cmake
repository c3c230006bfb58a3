# The demo valley, built from a generated height map and texture layers: Meshes/valley.gxw for the
# renderer's tools, and Data/Terrain/valley8.gxw, the same valley on the game's world grid, where the
# game's search paths find it by its bare name.
set(VALLEY_DIR ${CMAKE_CURRENT_BINARY_DIR}/valley)
set(VALLEY_PICTURES valley_height.png valley_rock.png valley_dirt.png valley_colour.png
  grass.png rock.png dirt.png detail.png valley_nogo.png valley_ai.png valley8.png valley_foliage.png)
list(TRANSFORM VALLEY_PICTURES PREPEND ${VALLEY_DIR}/ OUTPUT_VARIABLE VALLEY_PICTURE_FILES)
add_custom_command(OUTPUT ${VALLEY_PICTURE_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VALLEY_DIR}
  COMMAND terrainpack_valley ${VALLEY_DIR}
  DEPENDS terrainpack_valley
  COMMENT "Generating the valley's pictures")
add_custom_command(OUTPUT ${VALLEY_DIR}/valley.gxw
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/src/terrain/valley.txt ${VALLEY_DIR}/valley.txt
  COMMAND terrainpack ${VALLEY_DIR}/valley.txt ${VALLEY_DIR}/valley.gxw
  DEPENDS terrainpack ${CMAKE_CURRENT_SOURCE_DIR}/src/terrain/valley.txt ${VALLEY_PICTURE_FILES}
  COMMENT "Packing the valley terrain")
add_custom_command(OUTPUT ${VALLEY_DIR}/valley8.gxw
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/src/terrain/valley8.txt ${VALLEY_DIR}/valley8.txt
  COMMAND terrainpack ${VALLEY_DIR}/valley8.txt ${VALLEY_DIR}/valley8.gxw
  DEPENDS terrainpack ${CMAKE_CURRENT_SOURCE_DIR}/src/terrain/valley8.txt ${VALLEY_PICTURE_FILES}
  COMMENT "Packing the valley terrain on the world grid")
demo_disc_add(terrain Meshes ${VALLEY_DIR}/valley.gxw)
demo_disc_add(terrain_world Data/Terrain ${VALLEY_DIR}/valley8.gxw)
