// The input map's device-name reader over arbitrary "inputnames.cfg" bytes, read from a disc in
// memory the way the game reads it, then every device name looked up again. The input map starts
// once per process (on the first input); each input clears the name tables and reads its names.
#include "engine/config/VarSys.h"
#include "fuzz/FuzzDisc.h"
#include "game/app/loop/InputMap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    if (!fuzzdisc::PutOnDisc("inputnames.cfg", data, size)) return 0;
    static const bool started = [] {
        Input::Init(0, 0, 640, 480);
        VarSys::Init();
        FirstInputs();
        return true;
    }();
    (void)started;
    Input::Init(0, 0, 640, 480);
    ReadInputNames();
    for (int i = 0; i < Input::kButtonCount; ++i) Input::GetButtonIndex(Input::GetButtonName(i));
    for (int i = 0; i < Input::kAxisCount; ++i) Input::GetAxisIndex(Input::GetAxisName(i));
    return 0;
}
