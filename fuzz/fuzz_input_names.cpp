// The input map's start-up over arbitrary "inputnames.cfg" bytes (the device names), read from a
// disc in memory the way the game reads it, then every device name looked up again.
#include "engine/config/VarSys.h"
#include "fuzz/FuzzDisc.h"
#include "game/app/loop/InputMap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::StartEngine();
    if (!fuzzdisc::PutOnDisc("inputnames.cfg", data, size)) return 0;
    Input::Init(0, 0, 640, 480);
    VarSys::Init();
    FirstInputs();
    for (int i = 0; i < Input::kButtonCount; ++i) Input::GetButtonIndex(Input::GetButtonName(i));
    for (int i = 0; i < Input::kAxisCount; ++i) Input::GetAxisIndex(Input::GetAxisName(i));
    LastInputs();
    VarSys::Done();
    Input::Done();
    return 0;
}
