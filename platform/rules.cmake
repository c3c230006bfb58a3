# The console's rules on disc errors, the reset button and pad recalibration; the ROM font.
target_sources(platform PRIVATE
  rules/TRCManager.cpp
  rules/ROMFont.cpp
  rules/Language.cpp
)
target_link_libraries(platform PUBLIC host_gx host_mtx host_vi host_dvd)
