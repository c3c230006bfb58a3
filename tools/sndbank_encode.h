// The sound-bank builder's encoders: DSP-ADPCM samples for the voices, the disc-stream ADPCM of
// music tracks, and the bank files (sound table, sample data, name list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sndbank {

enum class Format { Adpcm, Pcm16, Pcm8 };

struct Sample {
    std::string name;
    Format format = Format::Adpcm;
    uint32_t sampleRate = 32000;
    std::vector<int16_t> samples; // mono
    bool loop = false;
    uint32_t loopStart = 0; // sample index
};

// DSP-ADPCM of mono samples: 8-byte frames of 14 samples, the coefficient pairs used and the
// decoder state at the loop start.
struct AdpcmData {
    int16_t coefs[16] = {};
    std::vector<uint8_t> frames;
    uint16_t firstPredScale = 0;
    uint16_t loopPredScale = 0;
    int16_t loopYn1 = 0;
    int16_t loopYn2 = 0;
};

// Encodes by trying every coefficient pair and scale per frame and keeping the closest decode.
// The pairs are the sound's own least-squares second-order predictor and seven fixed ones.
AdpcmData EncodeAdpcm(const std::vector<int16_t>& samples, uint32_t loopStart);

struct Bank {
    std::vector<uint8_t> table; // "sound.spt"
    std::vector<uint8_t> data;  // "sound.spd"
    std::string names;          // "sound.inc"
};

// Builds the three files. False, with a message, for a sample that cannot go in a bank (empty,
// too long for the voice's addresses, a loop start past its end, a name the list cannot hold).
bool BuildBank(const std::vector<Sample>& samples, Bank& bank, std::string& error);

// Disc-stream ADPCM ("adp"): 32-byte frames of 28 stereo samples at 48 kHz, in whole blocks of
// 1 KiB (silence after the end). `stereo` is interleaved left/right at 48 kHz.
std::vector<uint8_t> EncodeDiscStream(const std::vector<int16_t>& stereo);

// Linear resampling of interleaved audio with `channels` channels.
std::vector<int16_t> Resample(const std::vector<int16_t>& in, int channels, uint32_t fromRate,
                              uint32_t toRate);

} // namespace sndbank
