# The demo disc's three fonts, written by fontpack into Data/Fonts from our own bitmap font
# (data/src/fonts/pixel5.txt), all at twice its size: "bg14.fff" as it is, "bg12.fff" the same
# glyphs in the 16-bit kind, "bg16b.fff" emboldened.
set(DEMO_FONT_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/src/fonts/pixel5.txt)
set(DEMO_FONT_FILES)
function(demo_font name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/Fonts/${name}.fff)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/Fonts
    COMMAND fontpack ${DEMO_FONT_SOURCE} ${output} ${ARGN}
    DEPENDS fontpack ${DEMO_FONT_SOURCE}
    COMMENT "Packing font ${name}")
  set(DEMO_FONT_FILES ${DEMO_FONT_FILES} ${output} PARENT_SCOPE)
endfunction()
demo_font(bg14 --scale 2)
demo_font(bg12 --scale 2 --kind BORK)
demo_font(bg16b --scale 2 --bold)
demo_disc_add(fonts Data/Fonts ${DEMO_FONT_FILES})
