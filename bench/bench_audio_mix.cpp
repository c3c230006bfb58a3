// Mixing: one second of output (200 frames of 5 ms at 32 kHz) with all 64 voices playing looped
// DSP-ADPCM at rates that need conversion, through channels with pan and level; and the same second
// stepped through for an output that discards it, with ADPCM and with PCM16 voices.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "host/audio/AR.h"
#include "host/audio/AX.h"
#include "host/audio/MIX.h"
#include "host/os/OS.h"

namespace {

void SetUpVoices(uint16_t format) {
    using namespace host::audio;
    host::os::SetDeterministic(true);
    ResetForTests();
    ar::Init(nullptr, 0);
    Init();
    mix::Init();
    // Two seconds of 22 kHz ADPCM frames with varied headers and nibbles.
    const uint32_t base = 0x10000, frames = 22050 * 2 / 14;
    uint8_t* p = ar::Bytes(base, frames * 8);
    uint32_t state = 1;
    for (uint32_t f = 0; f < frames; ++f) {
        state = state * 1664525u + 1013904223u;
        p[8 * f] = uint8_t(((state >> 24) & 0x30) | ((state >> 16) & 0x7));
        for (int i = 1; i < 8; ++i) {
            state = state * 1664525u + 1013904223u;
            p[8 * f + i] = uint8_t(state >> 24);
        }
    }
    for (int i = 0; i < kVoiceCount; ++i) {
        Voice* v = AcquireVoice(10, nullptr, nullptr);
        mix::InitChannel(v, 0, -60 - i, -960, -960, (i * 37) % 128, 127, 0);
        VoiceAddr addr;
        addr.format = format;
        addr.loopFlag = 1;
        if (format == kFormatAdpcm) {
            addr.currentAddress = base * 2 + 2 + uint32_t(i) * 16 * 20;
            addr.loopAddress = base * 2 + 2;
            addr.endAddress = base * 2 + frames * 16 - 1;
        } else { // the same bytes read as 16-bit samples
            addr.currentAddress = base / 2 + uint32_t(i) * 140;
            addr.loopAddress = base / 2;
            addr.endAddress = base / 2 + frames * 4 - 1;
        }
        SetVoiceAddr(v, addr);
        VoiceAdpcm adpcm;
        const int16_t coefs[16] = {0,    0,     2048, 0,     1024, 0,    3584, -1536,
                                   4096, -2048, 3072, -1024, 1536, -512, 1800, -900};
        for (int c = 0; c < 16; ++c) adpcm.coefs[c] = coefs[c];
        SetVoiceAdpcm(v, adpcm);
        SetVoiceSrcType(v, kSrcLinear);
        SetVoiceSrcRatio(v, 22050.0f / 32000.0f * (0.8f + 0.4f * float(i) / kVoiceCount));
        SetVoiceState(v, kVoiceRun);
    }
}

void BM_MixOneSecond64AdpcmVoices(benchmark::State& state) {
    SetUpVoices(host::audio::kFormatAdpcm);
    int16_t frame[host::audio::kFrameSamples * 2];
    for (auto _ : state) {
        for (int f = 0; f < 200; ++f) host::audio::MixFrame(frame);
        benchmark::DoNotOptimize(frame[0]);
        state.PauseTiming();
        host::os::PollInterrupts(); // the frame callbacks posted meanwhile
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MixOneSecond64AdpcmVoices)->Unit(benchmark::kMillisecond);

// What a discarding output costs for the same second: nothing is decoded or read but the frame
// headers an ADPCM voice enters. The voices step through the frames they owe when they are read:
// every voice read after every frame (as often as a game could), or once at the end of the second.
void BM_SkipOneSecond64Voices(benchmark::State& state) {
    const auto format = uint16_t(state.range(0));
    const int readEvery = int(state.range(1));
    SetUpVoices(format);
    for (auto _ : state) {
        for (int f = 0; f < 200; ++f) {
            host::audio::SkipFrame();
            if ((f + 1) % readEvery == 0)
                for (int i = 0; i < host::audio::kVoiceCount; ++i)
                    benchmark::DoNotOptimize(host::audio::GetVoice(i)->addr.currentAddress);
        }
        state.PauseTiming();
        host::os::PollInterrupts();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(format == host::audio::kFormatAdpcm ? "adpcm" : "pcm16") + " read every " +
                   std::to_string(readEvery) + " frames");
}
BENCHMARK(BM_SkipOneSecond64Voices)
    ->Args({host::audio::kFormatAdpcm, 1})
    ->Args({host::audio::kFormatAdpcm, 200})
    ->Args({host::audio::kFormatPcm16, 1})
    ->Args({host::audio::kFormatPcm16, 200})
    ->Unit(benchmark::kMicrosecond);

} // namespace
