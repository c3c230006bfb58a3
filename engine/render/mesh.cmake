# The game's mesh context.
target_sources(engine_render PRIVATE T4ObjectContext.cpp)
list(APPEND ENGINE_RENDER_TESTS T4ObjectContext_test.cpp)
