# The pre-parsed binary form: its reader, its writer, and the scope listing the tools print.
target_sources(engine_config PRIVATE
  PTreeBinary.cpp
  PTreeWriter.cpp
  ScopePrinter.cpp
)
list(APPEND ENGINE_CONFIG_TESTS
  PTreeBinary_test.cpp
  PTreeWriter_test.cpp
  ScopePrinter_test.cpp
)
