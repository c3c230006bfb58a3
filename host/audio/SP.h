// The sound table of the sound pipeline: the image of "sound.spt" as the game reads it whole into
// memory, big-endian, parsed and changed in place field by field.
//
// Layout: a 32-bit entry count, then that many 28-byte entries of seven 32-bit words: type,
// sample rate, loop start address, loop end address, end address, current (start) address,
// decoder information. Types: 0 ADPCM one-shot, 1 ADPCM looped, 2 PCM16 one-shot, 3 PCM16
// looped, 4 PCM8 one-shot, 5 PCM8 looped.
//
// Addresses are in the voice's units (AX.h: nibbles for ADPCM, samples for PCM16, bytes for PCM8)
// counted from the start of "sound.spd"; InitSoundTable adds the bank's place in auxiliary RAM.
//
// Decoder information: 0 for PCM entries; for ADPCM entries the byte offset, from the start of
// the table image, of a 46-byte record of 23 big-endian 16-bit words: 16 coefficients, gain,
// predictor/scale, yn1, yn2, loop predictor/scale, loop yn1, loop yn2. The bank builder puts the
// records after the entries. An offset whose record does not lie inside the image, or lies inside
// the entries, makes the entry unplayable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/audio/AX.h"

namespace host::audio::sp {

constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kEntryBytes = 28;
constexpr std::size_t kDecoderInfoBytes = 46;

enum EntryType : uint32_t {
    kAdpcm = 0,
    kAdpcmLooped = 1,
    kPcm16 = 2,
    kPcm16Looped = 3,
    kPcm8 = 4,
    kPcm8Looped = 5,
};

// One entry, parsed.
struct SoundEntry {
    uint32_t type = 0;
    uint32_t sampleRate = 0;
    uint32_t loopAddr = 0;
    uint32_t loopEndAddr = 0;
    uint32_t endAddr = 0;
    uint32_t currentAddr = 0;
    uint32_t decoderInfo = 0;
    VoiceAdpcm adpcm;         // ADPCM entries: from the decoder information
    VoiceAdpcmLoop adpcmLoop; // ADPCM entries: from the decoder information
};

// The number of entries the image really holds: its count, or fewer (with a report naming the
// file's shortfall) when the image is too short for them. 0 for an image shorter than the count.
uint32_t SoundTableCount(const void* table, std::size_t bytes);

// Relocates the entries the image holds to the bank at aramBase (a byte address). zeroBuffer is
// the auxiliary-RAM address one-shot entries point their loop at. Call once per image.
void InitSoundTable(void* table, std::size_t bytes, uint32_t aramBase, uint32_t zeroBuffer);

// Entry `index`: false (entry untouched) when the image does not hold it, its type is unknown or
// its decoder information is unusable.
bool GetSoundEntry(const void* table, std::size_t bytes, uint32_t index, SoundEntry& entry);

// Sets the voice up to play the entry from its start: addresses, format, loop flag (looped types),
// ADPCM state (or PCM gain), and the rate ratio sampleRate / 32000 with linear conversion.
void PrepareSound(const SoundEntry& entry, Voice* voice, uint32_t sampleRate);

} // namespace host::audio::sp
