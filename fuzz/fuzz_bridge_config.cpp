// The shell background's configuration handler over arbitrary text, read as "commandBridge.cfg":
// figures and transitions of any shape are added or skipped, and the background frees them all.
// The input is the disc's only file, so a camera animation named in it is that text or nothing.
#include <cstddef>
#include <cstdint>

#include "engine/config/FScope.h"
#include "fuzz/FuzzDisc.h"
#include "game/shell/ShellBGManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    if (!fuzzdisc::PutOnDisc("commandBridge.cfg", data, size)) return 0;
    ProcessConfig("commandBridge.cfg", ShellBGManager::ShellConfigHandler, false);
    ShellBGManager::Done();
    if (ShellBGManager::TransitionCount() != 0 || !ShellBGManager::Meshes().empty()) __builtin_trap();
    return 0;
}
