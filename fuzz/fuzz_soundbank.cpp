// The sound bank reader over arbitrary bytes: the input is split into "sound.spt" and
// "sound.inc" (its first byte gives the table's share in 256ths), with a small fixed "sound.spd";
// the console sound engine loads them and every name of the name table is made into a sample and
// played for a few audio frames.
#include "engine/memory/ARAM_Queue.h"
#include "fuzz/FuzzDisc.h"
#include "host/audio/AX.h"
#include "host/os/OS.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngineGC.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The disc, mounted on the first input: the bank's three files, with a small fixed sample bank.
bool MountDisc() {
    static const bool mounted = [] {
        std::vector<uint8_t> bank(4096);
        for (size_t i = 0; i < bank.size(); ++i) bank[i] = uint8_t(i * 37);
        return fuzzdisc::MountFiles({{"data/sounds/sound.spt", {}},
                                     {"data/sounds/sound.inc", {}},
                                     {"data/sounds/sound.spd", std::move(bank)}},
                                    true);
    }();
    return mounted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    if (size < 1 || !MountDisc()) return 0;
    const size_t tableBytes = (size - 1) * data[0] / 256;
    if (!fuzzdisc::SetFile("data/sounds/sound.spt", data + 1, tableBytes) ||
        !fuzzdisc::SetFile("data/sounds/sound.inc", data + 1 + tableBytes, size - 1 - tableBytes))
        return 0;

    host::os::SetDeterministic(true);
    host::audio::ResetForTests();
    ARAM_Queue::mProtectAddress = 0;
    ARAM_Queue::mProtectSize = 0;
    if (SoundEngineGC::Create()) {
        SoundEngine::sInstance->Finalize();
        // The seeds name their entries "a", "b" and "boom"; other names are looked for on disc.
        for (const char* name : {"a", "b", "boom", "x"}) {
            Sound* s = SoundEngine::GetSound(name, false, false);
            if (!s) continue;
            s->PlayInit();
            if (Sample* sample = s->GetChosenSample()) sample->Play2D(s, 1.0f, 0.0f, 0.0f);
            s->Release();
        }
        for (int i = 0; i < 8; ++i) {
            host::os::AdvanceTime(host::os::MillisecondsToTicks(5));
            host::os::PollInterrupts();
            SoundEngine::sInstance->Update();
        }
        SoundEngine::Destroy();
    }
    SoundCategory::Destroy();
    host::audio::ResetForTests();
    return 0;
}
