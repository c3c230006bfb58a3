# The text console, its output to the interface layer, run codes and the stick console.
target_sources(engine_config PRIVATE
  Console.cpp
  ConsoleOutput.cpp
  RunCodes.cpp
  StickConsole.cpp
)
list(APPEND ENGINE_CONFIG_TESTS
  Console_test.cpp
  RunCodes_test.cpp
  StickConsole_test.cpp
)
