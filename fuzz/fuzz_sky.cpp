// The sky file reader over arbitrary bytes, in the text or the pre-parsed form: the input is
// "fuzz.sky", read through Load_Sky with every layer built on the null device, applied by
// Build_Sky, drawn once through a plain camera and saved again into the in-memory user folder.
#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "fuzz/FuzzDisc.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyTextureOverlay.h"
#include "host/dvd/UserFolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static const bool mounted = [] {
        host::dvd::UseMemoryUserFolder();
        return fuzzdisc::MountFiles({{"fuzz.sky", {}}});
    }();
    static NullVideo* video = new (false) NullVideo;
    static KedoCamera* camera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f);
    (void)video;
    if (!mounted || !fuzzdisc::SetFile("fuzz.sky", data, size)) return 0;
    Init_Sky();
    Load_Sky("fuzz.sky");
    Build_Sky();
    Draw_Sky(camera, 0);
    Save_Sky("fuzz");
    SkyTextureOverlay::Release();
    Close_Sky();
    return 0;
}
