# Textures of the demo disc, packed from PNG into Data/Textures/NAME.gct (under "Data", where the
# game looks for the bare names that meshes, terrains and the sky give).

# pack_textures(SOURCE_DIR NAME FORMAT MIPS ...): packs SOURCE_DIR/NAME.png for each entry and
# appends the packed files to DEMO_TEXTURE_FILES.
function(pack_textures source_dir)
  set(entries ${ARGN})
  set(files ${DEMO_TEXTURE_FILES})
  list(LENGTH entries count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR f "${i} + 1")
    math(EXPR m "${i} + 2")
    list(GET entries ${i} name)
    list(GET entries ${f} format)
    list(GET entries ${m} mips)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/Textures/${name}.gct)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/Textures
      COMMAND gctpack ${source_dir}/${name}.png ${output} --format ${format} --mips ${mips}
      DEPENDS gctpack ${source_dir}/${name}.png
      COMMENT "Packing texture ${name}")
    list(APPEND files ${output})
  endforeach()
  set(DEMO_TEXTURE_FILES ${files} PARENT_SCOPE)
endfunction()

set(DEMO_TEXTURE_FILES)
# The valley's tiles: pictures generated with the valley (data/terrain.cmake).
pack_textures(${CMAKE_CURRENT_BINARY_DIR}/valley
  grass CMPR 7
  rock CMPR 7
  dirt CMPR 7
  detail I8 7)
# The sky's pictures, drawn by data/src/sky/make_pictures.py: the dome, the flat cloud layer and the
# texture overlay.
pack_textures(${CMAKE_CURRENT_SOURCE_DIR}/src/sky
  sky_dome RGB565 1
  sky_clouds RGBA8 5
  sky_overlay I8 1)
# The weather's pictures, drawn by data/src/sky/make_weather_pictures.py: the moon, the lightning
# ribbon, the rain bead and the splash ring.
pack_textures(${CMAKE_CURRENT_SOURCE_DIR}/src/sky
  sky_moon RGBA8 1
  sky_bolt IA8 1
  rain_bead IA8 1
  rain_splat IA8 1)
demo_disc_add(textures Data/Textures ${DEMO_TEXTURE_FILES})
# hud2: the in-mission HUD's pictures, drawn by data/src/hud/make_hud_pictures.py (the screen
# transitions' by make_wipe_pictures.py), and the radar's
# map of the demo world's terrain, named after it ("valley8.ter"), one texel per world grid cell.
set(DEMO_TEXTURE_FILES)
pack_textures(${CMAKE_CURRENT_SOURCE_DIR}/src/hud
  HUD RGBA8 1
  hover_icon RGBA8 1
  squad RGBA8 1
  squad_toggle RGBA8 1
  squad_multi RGBA8 1
  squad_toggle_multi RGBA8 1
  RadarMapRing RGBA8 1
  RadarMapAlpha RGBA8 1
  arrow RGBA8 1
  objectiveCorner RGBA8 1
  objectiveCornerRed RGBA8 1
  objectiveArrow RGBA8 1
  objectiveArrowRed RGBA8 1
  volume_dot RGBA8 1
  targetCorner RGBA8 1
  targetArrow RGBA8 1
  reticule RGBA8 1
  zoomPieces RGBA8 1
  zoomScroll RGBA8 1
  HealthBar RGBA8 1
  wipe_black RGBA8 1
  wipe_ring RGBA8 1)
pack_textures(${CMAKE_CURRENT_BINARY_DIR}/valley
  valley8 CMPR 1)
demo_disc_add(hud_textures Data/Textures ${DEMO_TEXTURE_FILES})

# props2: the valley's grass, prop sprites and light effects, drawn by data/src/props/make_pictures.py.
set(DEMO_TEXTURE_FILES)
pack_textures(${CMAKE_CURRENT_SOURCE_DIR}/src/props
  grass_blades RGBA8 1
  grass_mask IA8 1
  lantern_sprite RGBA8 1
  lighthalo IA8 1
  lightflare IA8 1
  bloom_ring IA8 1
  bloom_disc IA8 1
  bloom_hex IA8 1
  dust_mote IA8 1
  heat_bumpmap RGBA8 1
  YOV_tank_antenna IA8 1)
demo_disc_add(prop_textures Data/Textures ${DEMO_TEXTURE_FILES})

# world2: the background armies' soldier sheets, bolts and glow, drawn by data/src/armies/make_pictures.py.
set(DEMO_TEXTURE_FILES)
pack_textures(${CMAKE_CURRENT_SOURCE_DIR}/src/armies
  Trooper_Sprite RGBA8 1
  Trooper_Sprite_stand RGBA8 1
  Trooper_Sprite_aim RGBA8 1
  Battle_Vrok_Sprite RGBA8 1
  Battle_Vrok_Sprite_stand RGBA8 1
  Battle_Vrok_Sprite_aim RGBA8 1
  redlaser RGBA8 1
  bluelaser RGBA8 1
  lightglow IA8 1)
demo_disc_add(army_textures Data/Textures ${DEMO_TEXTURE_FILES})
