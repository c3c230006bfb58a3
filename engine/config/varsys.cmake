# The variable system, the localised texts, and the 8-bit and 16-bit string helpers.
target_sources(engine_config PRIVATE
  String.cpp
  UString.cpp
  VarSys.cpp
  VarSysLocalize.cpp
)
list(APPEND ENGINE_CONFIG_TESTS
  String_test.cpp
  UString_test.cpp
  VarSys_test.cpp
  VarSysLocalize_test.cpp
)
