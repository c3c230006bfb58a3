// The camera-area reader over arbitrary bytes, in the text or the pre-parsed form: the input is
// "fuzz.cam", read into player 0's game camera the way a mission's camera file is, and every area
// read is asked for its weight and its wish; then the areas are forgotten.
#include "fuzz/FuzzDisc.h"
#include "game/views/GameCamera.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static const bool mounted = fuzzdisc::MountFiles({{"fuzz.cam", {}}});
    if (!mounted || !fuzzdisc::SetFile("fuzz.cam", data, size)) return 0;
    GameCamera& camera = *GameCamera::Instance(0);
    camera.areas.clear();
    GameCamera::ReadAreas("fuzz.cam");
    for (const GameCameraArea& area : camera.areas) {
        float pitch = 0.0f, yaw = 0.0f, range = 0.0f;
        (void)area.Weight(KedoVector3(0.0f, 0.0f, 0.0f));
        area.GetData(KedoVector3(1.0f, 2.0f, 3.0f), pitch, yaw, range);
    }
    camera.ApplyAreas(KedoVector3(0.0f, 0.0f, 0.0f));
    camera.areas.clear();
    return 0;
}
