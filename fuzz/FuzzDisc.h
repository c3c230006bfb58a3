// What the fuzz targets set up around one input: the engine, started once per process, and a disc
// in memory holding the input, read the way the game reads its files (through the search paths and
// the disc drive's reads), without a folder written and mounted for every input.
#pragma once

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "host/dvd/DVD.h"
#include "host/os/ReportsHeard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace fuzzdisc {

// Nobody reads a fuzz target's debug output, and formatting the thousands of messages a second
// that broken inputs draw costs more than reading them: the messages are dropped, unless
// KEDO_FUZZ_REPORTS is set (to see them when running one input again).
inline void DropReports() {
    static const bool dropped = [] {
        if (std::getenv("KEDO_FUZZ_REPORTS")) return false;
        host::os::SetReportsHeard(false);
        return true;
    }();
    (void)dropped;
}

// Starts the engine on the first input only: start-up is far slower than one run, and the state it
// makes is what every reader expects.
inline void StartEngine() {
    static const bool started = [] {
        KedoStartup::InitEngine();
        return true;
    }();
    (void)started;
}

// Mounts a memory disc of these files with its root as the only search path (and its folders
// too when `recursive`), so that bare names open them. False when the disc cannot be made.
inline bool MountFiles(std::vector<host::dvd::MemoryFile> files, bool recursive = false) {
    if (!host::dvd::MountMemory(std::move(files))) return false;
    KedoFile::ClearPaths();
    KedoFile::AddPath("/", recursive);
    return true;
}

// Gives the file at `path` of the mounted memory disc the input's bytes.
inline bool SetFile(const char* path, const uint8_t* data, size_t size) {
    return host::dvd::SetMemoryFile(path, data, size);
}

// Puts the bytes on the disc as `name`, its only file, found by its bare name. The first input
// mounts the disc; the next ones only give the file new bytes, since nothing a reader does changes
// the disc's table or the search paths. False when the disc cannot be made.
inline bool PutOnDisc(const char* name, const uint8_t* data, size_t size) {
    static std::string mounted;
    if (mounted == name && SetFile(name, data, size)) return true;
    mounted.clear();
    if (!MountFiles({{name, std::vector<uint8_t>(data, data + size)}})) return false;
    mounted = name;
    return true;
}

} // namespace fuzzdisc
