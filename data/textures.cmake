# Textures of the demo disc, packed from PNG into Data/Textures/NAME.gct (under "Data", where the
# game looks for the bare names that meshes, terrains and the sky give): the valley's tiles (pictures
# generated with the valley, data/terrain.cmake). Each entry: NAME FORMAT MIPS.
set(DEMO_TEXTURES
  grass CMPR 7
  rock CMPR 7
  dirt CMPR 7
  detail I8 7)
set(DEMO_TEXTURE_FILES)
list(LENGTH DEMO_TEXTURES count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR f "${i} + 1")
  math(EXPR m "${i} + 2")
  list(GET DEMO_TEXTURES ${i} name)
  list(GET DEMO_TEXTURES ${f} format)
  list(GET DEMO_TEXTURES ${m} mips)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/Textures/${name}.gct)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/Textures
    COMMAND gctpack ${CMAKE_CURRENT_BINARY_DIR}/valley/${name}.png ${output} --format ${format} --mips ${mips}
    DEPENDS gctpack ${CMAKE_CURRENT_BINARY_DIR}/valley/${name}.png
    COMMENT "Packing texture ${name}")
  list(APPEND DEMO_TEXTURE_FILES ${output})
endforeach()
# The sky's pictures, drawn by data/src/sky/make_pictures.py: the dome, the flat cloud layer and the
# texture overlay. Each entry: NAME FORMAT MIPS.
set(SKY_TEXTURES
  sky_dome RGB565 1
  sky_clouds RGBA8 5
  sky_overlay I8 1)
list(LENGTH SKY_TEXTURES count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR f "${i} + 1")
  math(EXPR m "${i} + 2")
  list(GET SKY_TEXTURES ${i} name)
  list(GET SKY_TEXTURES ${f} format)
  list(GET SKY_TEXTURES ${m} mips)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/src/sky/${name}.png)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/Textures/${name}.gct)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/Textures
    COMMAND gctpack ${source} ${output} --format ${format} --mips ${mips}
    DEPENDS gctpack ${source}
    COMMENT "Packing texture ${name}")
  list(APPEND DEMO_TEXTURE_FILES ${output})
endforeach()
demo_disc_add(textures Data/Textures ${DEMO_TEXTURE_FILES})
