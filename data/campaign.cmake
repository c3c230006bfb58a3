# The campaign's synthetic worlds: worldgen turns data/demo/campaign/*.wdesc (classes from its
# templates/) into the disc's text forms, which are packed (paths, an all-free AI grid for each
# world, meshes of classes with added parts, the sound bank and music tracks) and laid out with the
# flat terrain "campaign" in the disc folder Data/campaign/, where the game finds them by bare name.
set(CAMPAIGN_WORK ${CMAKE_CURRENT_BINARY_DIR}/campaign)
set(CAMPAIGN_SRC ${CMAKE_CURRENT_SOURCE_DIR}/src/campaign)
add_custom_command(OUTPUT ${CAMPAIGN_WORK}/campaign.gxw
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CAMPAIGN_WORK}
  COMMAND terrainpack ${CAMPAIGN_SRC}/campaign.txt ${CAMPAIGN_WORK}/campaign.gxw
  DEPENDS terrainpack ${CAMPAIGN_SRC}/campaign.txt ${CAMPAIGN_SRC}/flat_height.png
  COMMENT "Packing the campaign terrain")
file(GLOB CAMPAIGN_DESCRIPTIONS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demo/campaign/*.wdesc)
file(GLOB CAMPAIGN_TEMPLATES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demo/campaign/templates/*)
set(CAMPAIGN_STAMP ${CMAKE_CURRENT_BINARY_DIR}/disc_campaign.stamp)
add_custom_command(OUTPUT ${CAMPAIGN_STAMP}
  COMMAND ${CMAKE_COMMAND} -DWORLDGEN=$<TARGET_FILE:worldgen> -DPTHPACK=$<TARGET_FILE:pthpack>
    -DAIMPACK=$<TARGET_FILE:aimpack> -DMESHPACK=$<TARGET_FILE:meshpack> -DSNDBANK=$<TARGET_FILE:sndbank>
    -DDESCRIPTIONS=${CMAKE_CURRENT_SOURCE_DIR}/demo/campaign -DFREE_GRID=${CAMPAIGN_SRC}/free_ai.png
    -DTERRAIN=${CAMPAIGN_WORK}/campaign.gxw -DWORK=${CAMPAIGN_WORK} -DOUT=${CMAKE_BINARY_DIR}/disc/Data/campaign
    -P ${CMAKE_CURRENT_SOURCE_DIR}/campaign_pack.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CAMPAIGN_STAMP}
  DEPENDS worldgen pthpack aimpack meshpack sndbank ${CAMPAIGN_DESCRIPTIONS} ${CAMPAIGN_TEMPLATES}
    ${CAMPAIGN_SRC}/free_ai.png ${CAMPAIGN_WORK}/campaign.gxw ${CMAKE_CURRENT_SOURCE_DIR}/campaign_pack.cmake
    ${DEMO_DISC_STAMP}
  COMMENT "Generating and packing the campaign worlds")
set_property(GLOBAL APPEND PROPERTY DEMO_DISC_STAMPS ${CAMPAIGN_STAMP})
