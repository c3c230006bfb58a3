// The platform's prioritised whole-read of a disc file: starts the read, then waits for it while
// watching the drive, so that a disc problem (cover open, no disc, wrong disc, retry, fatal) is
// reported while the game waits.
#pragma once

#include <cstdint>

#include "host/dvd/DVD.h"

// Returns the bytes read, negative on failure.
int _DVDReadPrio(host::dvd::FileInfo* info, void* buffer, int32_t length, int32_t offset, int32_t priority);

// Points the engine file reader at _DVDReadPrio; called once at start-up.
void InstallDVDReadPrio();
