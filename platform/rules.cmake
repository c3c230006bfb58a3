# The console's rules on disc errors, the reset button and pad recalibration; the ROM font.
target_sources(platform PRIVATE
  rules/TRCManager.cpp
  rules/ROMFont.cpp
  rules/Language.cpp
)
target_link_libraries(platform PUBLIC engine_render_gc host_vi host_dvd)
