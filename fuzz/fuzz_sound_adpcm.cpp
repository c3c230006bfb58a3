// DSP-ADPCM decoding of arbitrary frames with arbitrary coefficients and history, directly and
// through a voice whose addresses, loop and rate come from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/audio/AR.h"
#include "host/audio/AX.h"
#include "host/audio/MIX.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace host::audio;
    // The fixed header takes 48 bytes: 32 of coefficients, 4 of history, then three words for
    // start, end and rate. The 8 bytes more guarantee one whole frame, so frames[0] below can be
    // read.
    if (size < 56 || size > (1u << 20)) return 0;
    static bool started = [] {
        host::os::SetDeterministic(true);
        return true;
    }();
    (void)started;
    int16_t coefs[16];
    for (int i = 0; i < 16; ++i) coefs[i] = int16_t(host::os::LoadBE16(data + 2 * i));
    int16_t yn1 = int16_t(host::os::LoadBE16(data + 32)), yn2 = int16_t(host::os::LoadBE16(data + 34));
    const uint32_t start = host::os::LoadBE32(data + 36), end = host::os::LoadBE32(data + 40);
    const uint32_t ratio = host::os::LoadBE32(data + 44);
    const uint8_t* frames = data + 48;
    const std::size_t bytes = size - 48;
    int16_t out[14];
    // Only whole 8-byte frames are decoded here; up to 7 bytes left at the end are still copied
    // for the voice.
    for (std::size_t at = 0; at + 8 <= bytes; at += 8) DecodeAdpcmFrame(frames + at, coefs, yn1, yn2, out);

    ResetForTests();
    Init();
    const uint32_t base = 0x10000;
    std::memcpy(ar::Bytes(base, uint32_t(bytes)), frames, bytes);
    Voice* v = AcquireVoice(10, nullptr, nullptr);
    mix::InitChannel(v, 0, 0, -960, -960, 64, 127, 0);
    VoiceAddr addr;
    addr.format = kFormatAdpcm;
    addr.loopFlag = start & 1;
    // Addresses count nibbles, hence the doubled base. The remainder by the nibble count plus one
    // also allows the place just past the data: 8 bytes of frames give offsets 0 to 16.
    addr.currentAddress = base * 2 + (start >> 1) % (uint32_t(bytes) * 2 + 1);
    addr.endAddress = base * 2 + end % (uint32_t(bytes) * 2 + 1);
    addr.loopAddress = base * 2 + (end >> 8) % (uint32_t(bytes) * 2 + 1);
    SetVoiceAddr(v, addr);
    VoiceAdpcm adpcm;
    std::memcpy(adpcm.coefs, coefs, sizeof coefs);
    adpcm.predScale = frames[0];
    SetVoiceAdpcm(v, adpcm);
    SetVoiceSrcType(v, kSrcLinear);
    // 16.16 fixed point, kept below 8: 0x98000 wraps to 0x18000, which is 1.5.
    SetVoiceSrcRatio(v, float(ratio % (8u << 16)) / 65536.0f);
    SetVoiceState(v, kVoiceRun);
    int16_t frame[kFrameSamples * 2];
    for (int i = 0; i < 4; ++i) MixFrame(frame);
    host::os::ResetForTests();
    return 0;
}
