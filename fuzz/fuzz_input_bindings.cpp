// The input map's binding reader over arbitrary "input_pad.cfg" bytes, next to the demo disc's
// device names; then the bindings are saved to a user folder and driven for one frame.
#include "engine/config/VarSys.h"
#include "fuzz/FuzzDisc.h"
#include "game/app/loop/InputMap.h"
#include "host/dvd/UserFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The demo disc's device names, written beside the input once per process.
void PutNames() {
    static const bool done = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("kedo-fuzz-input_bindings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::FILE* out = std::fopen((folder / "inputnames.cfg").c_str(), "wb");
        if (!out) return false;
        for (int pad = 1; pad <= 4; ++pad) {
            const char* axes[] = {"StickX",   "StickY",  "CStickX",  "",
                                  "Triggers", "CStickY", "LTrigger", "RTrigger"};
            for (int a = 0; a < 8; ++a)
                if (*axes[a])
                    std::fprintf(out, "StickAxisName(%d, %d, \"Pad%d_%s\");\n", pad, a, pad, axes[a]);
            const char* buttons[] = {"Y", "X", "A", "B",     "L",  "R",     "",     "Z",
                                     "",  "",  "",  "Start", "Up", "Right", "Down", "Left"};
            for (int b = 0; b < 16; ++b)
                if (*buttons[b])
                    std::fprintf(out, "StickButtonName(%d, %d, \"Pad%d_%s\");\n", pad, b, pad, buttons[b]);
        }
        std::fclose(out);
        host::dvd::SetUserFolder((folder / "user").string());
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::StartEngine();
    PutNames();
    if (!fuzzdisc::PutOnDisc("input_bindings", "input_pad.cfg", data, size)) return 0;
    Input::Init(0, 0, 640, 480);
    Input::ShowCursor(false);
    VarSys::Init();
    FirstInputs();
    if (VarSys::VarItem* save = VarSys::FindVarItem("inputbind.save")) save->TriggerCallBack();
    Input::Update(0);
    NextInputs(1.0f / 30);
    LastInputs();
    VarSys::Done();
    Input::Done();
    return 0;
}
