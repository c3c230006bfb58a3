// Tests only: a small sample bank written field by field onto a test disc, the console sound
// engine made over it, and a driver that advances virtual time in audio frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/memory/ARAM_Queue.h"
#include "host/audio/AR.h"
#include "host/audio/AX.h"
#include "host/audio/MIX.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundBufferGC.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngineGC.h"

namespace soundgctest {

// PCM16 entries of a sound table, their data and their names.
struct Bank {
    struct Entry {
        std::string name;
        uint32_t type;
        uint32_t rate;
        uint32_t start; // in samples
        uint32_t count;
    };
    std::vector<Entry> entries;
    std::vector<uint8_t> data;

    // Appends a PCM16 sample (32-byte aligned in the data) and returns its index.
    int Add(const std::string& name, const std::vector<int16_t>& samples, uint32_t rate = 32000,
            bool looped = false) {
        while (data.size() % 32) data.push_back(0);
        const uint32_t start = uint32_t(data.size() / 2);
        for (int16_t s : samples) {
            data.push_back(uint8_t(uint16_t(s) >> 8));
            data.push_back(uint8_t(s));
        }
        entries.push_back({name, looped ? 3u : 2u, rate, start, uint32_t(samples.size())});
        return int(entries.size()) - 1;
    }
    std::string Table(int declared = -1) const {
        std::string out(4 + 28 * entries.size(), '\0');
        auto* p = reinterpret_cast<uint8_t*>(out.data());
        host::os::StoreBE32(p, declared < 0 ? uint32_t(entries.size()) : uint32_t(declared));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            uint8_t* e = p + 4 + 28 * i;
            const Entry& x = entries[i];
            const uint32_t end = x.start + x.count - 1;
            const uint32_t words[7] = {x.type, x.rate, x.start, 0, end, x.start, 0};
            for (int w = 0; w < 7; ++w) host::os::StoreBE32(e + 4 * w, words[w]);
        }
        return out;
    }
    std::string Names() const {
        std::string out;
        for (std::size_t i = 0; i < entries.size(); ++i)
            out += "SFX(\"" + entries[i].name + "\", " + std::to_string(i) + ");\n";
        return out;
    }
    std::string Data() const { return std::string(data.begin(), data.end()); }
};

// A sine of the given length and amplitude.
inline std::vector<int16_t> Tone(std::size_t n, float amplitude = 8000.0f, float period = 40.0f) {
    std::vector<int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = int16_t(amplitude * std::sin(6.2831853f * float(i) / period));
    return s;
}

// An external sample file: a 44-byte header, then little-endian 16-bit samples.
inline std::string WavFile(const std::vector<int16_t>& samples) {
    std::string out(44, 'h');
    for (int16_t s : samples) {
        out.push_back(char(uint16_t(s) & 0xFF));
        out.push_back(char(uint16_t(s) >> 8));
    }
    return out;
}

class SoundGCTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        host::os::SetDeterministic(true);
        host::audio::ResetForTests();
        ARAM_Queue::mProtectAddress = 0;
        ARAM_Queue::mProtectSize = 0;
    }
    void TearDown() override {
        SoundEngine::Destroy();
        SoundCategory::Destroy();
        host::audio::ResetForTests();
        ARAM_Queue::mProtectAddress = 0;
        ARAM_Queue::mProtectSize = 0;
        DiscTest::TearDown();
    }
    // Writes the bank and the script, mounts the disc and starts the engine.
    bool Start(const Bank& bank, const std::string& script = "category(\"non-vo\", 1.0, \"root\");\n") {
        Put("data/sounds/sound.spt", bank.Table());
        Put("data/sounds/sound.spd", bank.Data());
        Put("data/sounds/sound.inc", bank.Names());
        Put("script.ssc", script);
        return Mount2();
    }
    bool Mount2() {
        Mount();
        KedoFile::AddPath("/", true);
        if (!SoundEngineGC::Create()) return false;
        SoundEngine::sInstance->Finalize();
        return true;
    }
    // Runs the audio for ms milliseconds of virtual time, with an engine update every 15 ms.
    void Run(int ms) {
        for (int t = 0; t < ms; t += 5) {
            host::os::AdvanceTime(host::os::MillisecondsToTicks(5));
            host::os::PollInterrupts();
            if (++mTicks % 3 == 0) SoundEngine::sInstance->Update();
        }
    }
    int mTicks = 0;
};

} // namespace soundgctest
