// Shared set-up of the audio stand-in's tests: a clean state in deterministic time, and a voice
// that reaches the left output at exactly its sample values (pan hard left, 0 dB, stereo).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/audio/AR.h"
#include "host/audio/AX.h"
#include "host/audio/MIX.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

namespace host::audio::testing {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::os::ResetForTests();
        host::os::SetDeterministic(true);
        ResetForTests();
        ar::Init(nullptr, 0);
        Init();
        mix::Init();
    }
    void TearDown() override {
        ResetForTests();
        host::os::ResetForTests();
    }

    // A voice whose channel passes its samples unchanged to the left output.
    static Voice* LeftVoice(uint32_t priority = 10) {
        Voice* v = AcquireVoice(priority, nullptr, nullptr);
        mix::InitChannel(v, 0, 0, mix::kSilence, mix::kSilence, 0, 127, 0);
        return v;
    }

    static void PutPcm16(uint32_t byteAddress, const std::vector<int16_t>& samples) {
        uint8_t* p = ar::Bytes(byteAddress, uint32_t(samples.size() * 2));
        for (std::size_t i = 0; i < samples.size(); ++i) host::os::StoreBE16(p + 2 * i, uint16_t(samples[i]));
    }

    // Mixes `frames` frames and returns the left channel.
    static std::vector<int16_t> MixLeft(int frames) {
        std::vector<int16_t> left;
        int16_t frame[kFrameSamples * 2];
        for (int f = 0; f < frames; ++f) {
            MixFrame(frame);
            for (int i = 0; i < kFrameSamples; ++i) left.push_back(frame[2 * i]);
        }
        return left;
    }
};

} // namespace host::audio::testing
