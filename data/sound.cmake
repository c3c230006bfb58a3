# The demo sound bank and music track: sndbank_gen synthesises the WAV sources, sndbank packs them
# into "sound.spt", "sound.spd" and "sound.inc" and encodes the music as a disc-stream track.
set(SOUND_WORK ${CMAKE_CURRENT_BINARY_DIR}/sound)
set(SOUND_WAVS ${SOUND_WORK}/beep.wav ${SOUND_WORK}/blip.wav ${SOUND_WORK}/noise.wav ${SOUND_WORK}/clank.wav
  ${SOUND_WORK}/crash.wav ${SOUND_WORK}/sweep.wav
  ${SOUND_WORK}/hum.wav ${SOUND_WORK}/rush.wav ${SOUND_WORK}/whine.wav ${SOUND_WORK}/demo_l.wav
  ${SOUND_WORK}/demo_r.wav ${SOUND_WORK}/theme.wav)
set(SOUND_BANK ${SOUND_WORK}/bank/sound.spt ${SOUND_WORK}/bank/sound.spd ${SOUND_WORK}/bank/sound.inc)
add_custom_command(OUTPUT ${SOUND_WAVS} ${SOUND_WORK}/bank.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SOUND_WORK}
  COMMAND sndbank_gen ${SOUND_WORK}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/src/sound/bank.txt ${SOUND_WORK}/bank.txt
  DEPENDS sndbank_gen ${CMAKE_CURRENT_SOURCE_DIR}/src/sound/bank.txt
  COMMENT "Synthesising the demo sounds")
# The list holds the campaign's sounds after the demo's (data/campaign.cmake).
add_custom_command(OUTPUT ${SOUND_BANK}
  COMMAND sndbank ${SOUND_WORK}/bank_all.txt ${SOUND_WORK}/bank
  DEPENDS sndbank ${SOUND_WAVS} ${SOUND_WORK}/bank_all.txt
  COMMENT "Packing the demo sound bank")
add_custom_command(OUTPUT ${SOUND_WORK}/theme.adp
  COMMAND sndbank --adp ${SOUND_WORK}/theme.wav ${SOUND_WORK}/theme.adp
  DEPENDS sndbank ${SOUND_WORK}/theme.wav
  COMMENT "Encoding the demo music track")
# The disc already has a "Data" folder; lookups ignore case, so the sounds go inside it.
demo_disc_add(sound_bank Data/sounds ${SOUND_BANK})
demo_disc_add(sound_music Data/sounds/gcmusic ${SOUND_WORK}/theme.adp)
