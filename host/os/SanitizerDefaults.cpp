// The address sanitiser's defaults for the programs of the sanitising build (the game, the tools
// and the test programs), read by the sanitiser before main. ASAN_OPTIONS and LSAN_OPTIONS set in
// the environment override them.
//
// intercept_tls_get_addr=0: this compiler's sanitiser guesses the extent of a thread-local block
// that a loaded library (the graphics driver, the codecs) gets from malloc by its address alone.
// When the block happens to start 16 bytes into a 4096-byte page it takes the 16 bytes before it,
// which are the allocator's own chunk header, for a start and a length, and the leak check's
// tracer then reads that made-up range at exit and dies ("Tracer caught signal 11"). Where the
// block lands depends only on what was allocated before it, so one more picture on the disc could
// turn a clean run into that crash. Without the guess the leak check does not read those blocks:
// it can then only report more leaks, never hide one.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
