// The lens-flare file reader over arbitrary bytes: the input is "LensFlare.odf", read by the corona
// feature on the null device, whatever its counts and names; its items are released again.
#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "fuzz/FuzzDisc.h"
#include "game/environment/sky/CoronaFeature.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static const bool mounted = fuzzdisc::MountFiles({{"LensFlare.odf", {}}});
    static NullVideo* video = new (false) NullVideo;
    static KedoCamera* camera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f);
    (void)video;
    (void)camera;
    if (!mounted || !fuzzdisc::SetFile("LensFlare.odf", data, size)) return 0;
    CoronaFeature::Load("LensFlare.odf");
    if (CoronaFeature::GetItemCount() > CoronaFeature::kMaxItems) __builtin_trap();
    CoronaFeature::Cleanup();
    return 0;
}
