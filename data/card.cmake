# The memory-card save's pictures, drawn by data/src/card/make_pictures.py and packed by tplpack: the
# banner as one 96 x 32 RGB5A3 texture in "banner.tpl" at the disc's root, and the icon's eight
# 32 x 32 frames as C8 textures sharing one palette in "Data/Interface/icon.tpl".
set(CARD_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/src/card)
set(CARD_DIR ${CMAKE_CURRENT_BINARY_DIR}/card)
set(CARD_ICON_FRAMES)
foreach(frame RANGE 7)
  list(APPEND CARD_ICON_FRAMES ${CARD_SOURCE}/icon_${frame}.png)
endforeach()
add_custom_command(OUTPUT ${CARD_DIR}/banner.tpl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CARD_DIR}
  COMMAND tplpack ${CARD_DIR}/banner.tpl rgb5a3 ${CARD_SOURCE}/banner.png
  DEPENDS tplpack ${CARD_SOURCE}/banner.png
  COMMENT "Packing the save's banner")
add_custom_command(OUTPUT ${CARD_DIR}/icon.tpl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CARD_DIR}
  COMMAND tplpack ${CARD_DIR}/icon.tpl c8 ${CARD_ICON_FRAMES}
  DEPENDS tplpack ${CARD_ICON_FRAMES}
  COMMENT "Packing the save's icon")
demo_disc_add(card_banner . ${CARD_DIR}/banner.tpl)
demo_disc_add(card_icon Data/Interface ${CARD_DIR}/icon.tpl)
