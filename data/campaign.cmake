# The campaign's synthetic worlds: worldgen turns data/demo/campaign/*.wdesc (classes from its
# templates/) into the disc's text forms, which are packed (paths, an all-free AI grid for each
# world, meshes of classes with added parts) and laid out with the flat terrain "campaign" in the
# disc folder Data/campaign/, where the game finds them by bare name. Their sounds join the disc's
# sound bank (data/sound.cmake), the one bank the game reads, and their music tracks the disc's
# music folder.
set(CAMPAIGN_WORK ${CMAKE_CURRENT_BINARY_DIR}/campaign)
set(CAMPAIGN_SRC ${CMAKE_CURRENT_SOURCE_DIR}/src/campaign)
add_custom_command(OUTPUT ${CAMPAIGN_WORK}/campaign.gxw
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CAMPAIGN_WORK}
  COMMAND terrainpack ${CAMPAIGN_SRC}/campaign.txt ${CAMPAIGN_WORK}/campaign.gxw
  DEPENDS terrainpack ${CAMPAIGN_SRC}/campaign.txt ${CAMPAIGN_SRC}/flat_height.png
  COMMENT "Packing the campaign terrain")
file(GLOB CAMPAIGN_DESCRIPTIONS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demo/campaign/*.wdesc)
file(GLOB CAMPAIGN_TEMPLATES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demo/campaign/templates/*)
# worldgen's output, written afresh: what a description no longer says leaves nothing behind.
set(CAMPAIGN_GEN ${CAMPAIGN_WORK}/gen)
set(CAMPAIGN_GEN_STAMP ${CAMPAIGN_WORK}/gen.stamp)
add_custom_command(OUTPUT ${CAMPAIGN_GEN_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CAMPAIGN_GEN}
  COMMAND worldgen --out ${CAMPAIGN_GEN} --classes ${CMAKE_CURRENT_SOURCE_DIR}/demo/campaign/templates
    ${CAMPAIGN_DESCRIPTIONS}
  COMMAND ${CMAKE_COMMAND} -E touch ${CAMPAIGN_GEN_STAMP}
  DEPENDS worldgen ${CAMPAIGN_DESCRIPTIONS} ${CAMPAIGN_TEMPLATES}
  COMMENT "Generating the campaign worlds")
# The disc's sound list with the campaign's sounds after the demo's own (so the demo's keep their
# places in the bank), their silent samples beside it; the music cues encoded as tracks.
set(CAMPAIGN_MUSIC ${CAMPAIGN_WORK}/music)
add_custom_command(OUTPUT ${SOUND_WORK}/bank_all.txt
  COMMAND ${CMAKE_COMMAND} -DLIST=${SOUND_WORK}/bank.txt -DGEN=${CAMPAIGN_GEN} -DOUT_LIST=${SOUND_WORK}/bank_all.txt
    -DWAV_DIR=${SOUND_WORK}/campaign -DSNDBANK=$<TARGET_FILE:sndbank> -DMUSIC_DIR=${CAMPAIGN_MUSIC}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/campaign_sounds.cmake
  DEPENDS ${SOUND_WORK}/bank.txt ${CAMPAIGN_GEN_STAMP} sndbank ${CMAKE_CURRENT_SOURCE_DIR}/campaign_sounds.cmake
  COMMENT "Adding the campaign's sounds to the demo's")
set(CAMPAIGN_STAMP ${CMAKE_CURRENT_BINARY_DIR}/disc_campaign.stamp)
add_custom_command(OUTPUT ${CAMPAIGN_STAMP}
  COMMAND ${CMAKE_COMMAND} -DGEN=${CAMPAIGN_GEN} -DPTHPACK=$<TARGET_FILE:pthpack>
    -DAIMPACK=$<TARGET_FILE:aimpack> -DMESHPACK=$<TARGET_FILE:meshpack> -DFREE_GRID=${CAMPAIGN_SRC}/free_ai.png
    -DTERRAIN=${CAMPAIGN_WORK}/campaign.gxw -DWORK=${CAMPAIGN_WORK} -DOUT=${CMAKE_BINARY_DIR}/disc/Data/campaign
    -DMUSIC_DIR=${CAMPAIGN_MUSIC} -DMUSIC_OUT=${CMAKE_BINARY_DIR}/disc/Data/sounds/gcmusic
    -P ${CMAKE_CURRENT_SOURCE_DIR}/campaign_pack.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CAMPAIGN_STAMP}
  DEPENDS pthpack aimpack meshpack ${CAMPAIGN_GEN_STAMP} ${SOUND_WORK}/bank_all.txt ${CAMPAIGN_SRC}/free_ai.png
    ${CAMPAIGN_WORK}/campaign.gxw ${CMAKE_CURRENT_SOURCE_DIR}/campaign_pack.cmake ${DEMO_DISC_STAMP}
  COMMENT "Packing the campaign worlds")
set_property(GLOBAL APPEND PROPERTY DEMO_DISC_STAMPS ${CAMPAIGN_STAMP})
