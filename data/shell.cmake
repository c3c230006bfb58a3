# The front end's widget pictures, drawn by data/src/shell/make_shell_pictures.py: the glow box's
# background, border sheets, scan lines and band, and the meter's full dot (its empty dot is the
# HUD's volume_dot).
set(DEMO_TEXTURE_FILES)
pack_textures(${CMAKE_CURRENT_SOURCE_DIR}/src/shell
  bgn_60 RGBA8 1
  thick_border RGBA8 1
  med_border RGBA8 1
  thin_border RGBA8 1
  fine_border RGBA8 1
  interlace RGBA8 1
  interlace2 RGBA8 1
  volume_pica RGBA8 1)
demo_disc_add(shell_textures Data/Textures ${DEMO_TEXTURE_FILES})
