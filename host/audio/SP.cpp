// The sound table image: counted, relocated and read field by field.
#include "host/audio/SP.h"

#include <initializer_list>

#include "host/os/Endian.h"
#include "host/os/OS.h"

namespace host::audio::sp {

namespace {

using host::os::LoadBE16;
using host::os::LoadBE32;
using host::os::StoreBE32;

enum Word { kType = 0, kRate, kLoop, kLoopEnd, kEnd, kCurrent, kDecoder };

// Checks nothing itself: `index` must be below Held. Widening to size_t first keeps index * 28
// from wrapping at 32 bits.
const uint8_t* EntryAt(const void* table, uint32_t index) {
    return static_cast<const uint8_t*>(table) + kHeaderBytes + std::size_t(index) * kEntryBytes;
}

// Gives the bound that lookups and relocation stay within. Dividing the space, rather than
// multiplying the declared count, cannot overflow whatever the count says: 87 bytes with a count
// of 3 give 83 / 28 = 2 whole entries.
uint32_t Held(const void* table, std::size_t bytes) {
    if (!table || bytes < kHeaderBytes) return 0;
    uint32_t count = LoadBE32(static_cast<const uint8_t*>(table));
    std::size_t fit = (bytes - kHeaderBytes) / kEntryBytes;
    return count <= fit ? count : uint32_t(fit);
}

bool Looped(uint32_t type) {
    return type == kAdpcmLooped || type == kPcm16Looped || type == kPcm8Looped;
}

// A byte address of auxiliary RAM in the units of the entry's format.
uint32_t ToUnits(uint32_t type, uint32_t byteAddress) {
    // A byte holds two nibbles and a PCM16 sample takes two bytes: 0x10000 becomes 0x20000 for
    // ADPCM, 0x8000 for PCM16 and stays 0x10000 for PCM8. The comparisons depend on the order of
    // the type values.
    if (type <= kAdpcmLooped) return byteAddress * 2;
    if (type <= kPcm16Looped) return byteAddress / 2;
    return byteAddress;
}

} // namespace

uint32_t SoundTableCount(const void* table, std::size_t bytes) {
    if (!table || bytes < kHeaderBytes) {
        host::os::Report("sound table: %zu bytes hold no entry count\n", bytes);
        return 0;
    }
    uint32_t count = LoadBE32(static_cast<const uint8_t*>(table));
    uint32_t held = Held(table, bytes);
    if (held < count)
        host::os::Report("sound table: %u entries declared, the file holds only %u\n", count, held);
    return held;
}

void InitSoundTable(void* table, std::size_t bytes, uint32_t aramBase, uint32_t zeroBuffer) {
    uint32_t held = Held(table, bytes);
    for (uint32_t i = 0; i < held; ++i) {
        auto* entry = const_cast<uint8_t*>(EntryAt(table, i));
        uint32_t type = LoadBE32(entry + 4 * kType);
        // Without a known type there is no unit to relocate in; GetSoundEntry refuses these
        // entries too.
        if (type > kPcm8Looped) continue;
        uint32_t base = ToUnits(type, aramBase);
        for (int word : {kLoopEnd, kEnd, kCurrent})
            StoreBE32(entry + 4 * word, LoadBE32(entry + 4 * word) + base);
        // One-shot voices point their loop at the silence of the zero buffer.
        uint32_t loop = Looped(type) ? LoadBE32(entry + 4 * kLoop) + base : ToUnits(type, zeroBuffer);
        StoreBE32(entry + 4 * kLoop, loop);
    }
}

// Parses into a local copy and assigns `entry` only at the end, so a refusal at any step leaves
// the caller's value alone.
bool GetSoundEntry(const void* table, std::size_t bytes, uint32_t index, SoundEntry& entry) {
    if (index >= Held(table, bytes)) return false;
    const uint8_t* p = EntryAt(table, index);
    SoundEntry e;
    e.type = LoadBE32(p + 4 * kType);
    e.sampleRate = LoadBE32(p + 4 * kRate);
    e.loopAddr = LoadBE32(p + 4 * kLoop);
    e.loopEndAddr = LoadBE32(p + 4 * kLoopEnd);
    e.endAddr = LoadBE32(p + 4 * kEnd);
    e.currentAddr = LoadBE32(p + 4 * kCurrent);
    e.decoderInfo = LoadBE32(p + 4 * kDecoder);
    if (e.type > kPcm8Looped) return false;
    if (e.type <= kAdpcmLooped) {
        // Uses the declared count, not the held one: in an image too short for its entries this
        // end lies past `bytes`, so every ADPCM entry there is refused.
        std::size_t entriesEnd =
            kHeaderBytes + std::size_t(LoadBE32(static_cast<const uint8_t*>(table))) * kEntryBytes;
        std::size_t offset = e.decoderInfo;
        // The order of the tests matters: once offset is known to be at most `bytes`, the
        // subtraction cannot wrap.
        if (offset < entriesEnd || offset > bytes || bytes - offset < kDecoderInfoBytes) return false;
        const uint8_t* d = static_cast<const uint8_t*>(table) + offset;
        for (int i = 0; i < 16; ++i) e.adpcm.coefs[i] = int16_t(LoadBE16(d + 2 * i));
        e.adpcm.gain = LoadBE16(d + 32);
        e.adpcm.predScale = LoadBE16(d + 34);
        e.adpcm.yn1 = int16_t(LoadBE16(d + 36));
        e.adpcm.yn2 = int16_t(LoadBE16(d + 38));
        e.adpcmLoop.loopPredScale = LoadBE16(d + 40);
        e.adpcmLoop.loopYn1 = int16_t(LoadBE16(d + 42));
        e.adpcmLoop.loopYn2 = int16_t(LoadBE16(d + 44));
    } else {
        e.adpcm.gain = e.type <= kPcm16Looped ? 0x800 : 0x100;
    }
    entry = e;
    return true;
}

void PrepareSound(const SoundEntry& entry, Voice* voice, uint32_t sampleRate) {
    if (!voice || entry.type > kPcm8Looped) return;
    VoiceAddr addr;
    addr.loopFlag = Looped(entry.type) ? 1 : 0;
    addr.format = entry.type <= kAdpcmLooped   ? kFormatAdpcm
                  : entry.type <= kPcm16Looped ? kFormatPcm16
                                               : kFormatPcm8;
    addr.loopAddress = entry.loopAddr;
    addr.endAddress = entry.endAddr;
    addr.currentAddress = entry.currentAddr;
    SetVoiceAddr(voice, addr);
    SetVoiceAdpcm(voice, entry.adpcm);
    SetVoiceAdpcmLoop(voice, entry.adpcmLoop);
    SetVoiceSrcType(voice, kSrcLinear);
    // The converter state includes the ratio, so the ratio has to be set after this reset.
    SetVoiceSrc(voice, VoiceSrc{});
    // Source samples consumed per output sample: 48000 / 32000 gives 1.5, 16000 / 32000 gives 0.5.
    SetVoiceSrcRatio(voice, float(sampleRate) / float(kSampleRate));
}

} // namespace host::audio::sp
