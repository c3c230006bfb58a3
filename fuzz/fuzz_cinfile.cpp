// The reader of a world's cut-scene descriptions over arbitrary bytes, in the text or the pre-parsed
// form: the input is "fuzz.CIN", read as the cinematic file of "fuzz.wld", and every description
// read is turned into a cut-scene's shots (no world: paths and objects name nothing).
#include "fuzz/FuzzDisc.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/CinematicDescList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static const bool mounted = fuzzdisc::MountFiles({{"fuzz.CIN", {}}});
    if (!mounted || !fuzzdisc::SetFile("fuzz.CIN", data, size)) return 0;
    CinematicDescList& list = CinematicDescList::Mission();
    list.Load("fuzz.wld");
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* scene = new Cinematic;
        scene->Initialize(list.Get(i).name);
        scene->Release();
    }
    list.RemoveAll();
    return 0;
}
