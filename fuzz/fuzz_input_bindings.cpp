// The input map's binding reader over arbitrary "input_pad.cfg" bytes, next to the demo disc's
// device names; then the bindings are saved and driven for one frame. The input map starts once
// per process (on the first input); each input is loaded by the console's load command, which
// reads the file the way start-up does.
#include "engine/config/VarSys.h"
#include "fuzz/FuzzDisc.h"
#include "game/app/loop/InputMap.h"
#include "host/dvd/UserFolder.h"
#include "platform/input/InputLogical.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The demo disc's device names, the disc's other file.
std::vector<uint8_t> DeviceNames() {
    std::string text;
    char line[64];
    for (int pad = 1; pad <= 4; ++pad) {
        const char* axes[] = {"StickX",   "StickY",  "CStickX",  "",
                              "Triggers", "CStickY", "LTrigger", "RTrigger"};
        for (int a = 0; a < 8; ++a) {
            if (!*axes[a]) continue;
            std::snprintf(line, sizeof(line), "StickAxisName(%d, %d, \"Pad%d_%s\");\n", pad, a, pad, axes[a]);
            text += line;
        }
        const char* buttons[] = {"Y", "X", "A", "B",     "L",  "R",     "",     "Z",
                                 "",  "",  "",  "Start", "Up", "Right", "Down", "Left"};
        for (int b = 0; b < 16; ++b) {
            if (!*buttons[b]) continue;
            std::snprintf(line, sizeof(line), "StickButtonName(%d, %d, \"Pad%d_%s\");\n", pad, b, pad,
                          buttons[b]);
            text += line;
        }
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The disc, mounted on the first input: the device names and the input's file.
bool MountDisc() {
    static const bool mounted =
        fuzzdisc::MountFiles({{"inputnames.cfg", DeviceNames()}, {"input_pad.cfg", {}}});
    return mounted;
}

// Runs a console command of the input map, as the console does.
void Command(const char* path) {
    if (VarSys::VarItem* item = VarSys::FindVarItem(path)) item->TriggerCallBack();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    if (!MountDisc()) return 0;
    static const bool started = [] {
        // Saves go to the host's user folder in memory: no file is written for an input.
        host::dvd::UseMemoryUserFolder();
        Input::Init(0, 0, 640, 480);
        Input::ShowCursor(false);
        VarSys::Init();
        FirstInputs();
        return true;
    }();
    (void)started;
    if (!fuzzdisc::SetFile("input_pad.cfg", data, size)) return 0;
    // Loading unbinds everything first, so no binding of an earlier input is left.
    Command("inputbind.load");
    Command("inputbind.save");
    NextInputs(1.0f / 30);
    // What driving the controls for a frame left behind.
    FlushInputs();
    InputLogical::Clear();
    return 0;
}
