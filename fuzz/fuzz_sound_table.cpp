// The sound table over arbitrary bytes: counting, relocation and every entry's reading must stay
// inside the image; an entry that reads back is set up on a voice and mixed, so that whatever its
// addresses say, the voice only ever reads auxiliary RAM.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/audio/AX.h"
#include "host/audio/MIX.h"
#include "host/audio/SP.h"
#include "host/os/OS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool started = [] {
        host::os::SetDeterministic(true);
        return true;
    }();
    (void)started;
    host::audio::ResetForTests();
    host::audio::Init();
    std::vector<uint8_t> image(data, data + size); // exact size: reads past it show
    namespace sp = host::audio::sp;
    uint32_t held = sp::SoundTableCount(image.data(), image.size());
    sp::InitSoundTable(image.data(), image.size(), 0x10000, 0);
    int16_t frame[host::audio::kFrameSamples * 2];
    for (uint32_t i = 0; i < held && i < 64; ++i) {
        sp::SoundEntry entry;
        if (!sp::GetSoundEntry(image.data(), image.size(), i, entry)) continue;
        host::audio::Voice* voice = host::audio::AcquireVoice(10, nullptr, nullptr);
        host::audio::mix::InitChannel(voice, 0, 0, -960, -960, 64, 127, 0);
        sp::PrepareSound(entry, voice, entry.sampleRate % 200000);
        host::audio::SetVoiceState(voice, host::audio::kVoiceRun);
    }
    host::audio::MixFrame(frame);
    host::os::ResetForTests();
    return 0;
}
