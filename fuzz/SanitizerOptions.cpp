// The address sanitiser's defaults for every fuzz target, read by the sanitiser before main.
//
// A freed block waits in a quarantine before it is handed out again, so that a use after the free
// is caught. The default quarantine of 256 MiB means that for most of a run every allocation takes
// memory never touched before: the pages are faulted in and the shadow mapped anew, which costs the
// targets that allocate a lot per input more than the reading they test (a third to a half of
// their time). Each input frees what it allocated, and 16 MiB still holds the last several inputs'
// freed blocks, so a use after a free within an input, or of what the input before left, is still
// caught. ASAN_OPTIONS set in the environment override this.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
