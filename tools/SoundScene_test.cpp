// The headless scene: a bank and a music track built with the bank tool, the scene played into a
// WAV file, and the file measured: its length, an onset where each sound started, and the level of
// a sound at twice its range against the same sound at its range.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tools/RunTool_test.h"

namespace {

constexpr int kRate = 32000;

std::string Le16(uint16_t v) {
    return std::string{char(v & 0xFF), char(v >> 8)};
}
std::string Le32(uint32_t v) {
    return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16));
}

std::string Wav(const std::vector<int16_t>& samples, uint16_t channels) {
    std::string data;
    for (int16_t s : samples) data += Le16(uint16_t(s));
    return "RIFF" + Le32(uint32_t(36 + data.size())) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(channels) +
           Le32(kRate) + Le32(kRate * 2u * channels) + Le16(uint16_t(2 * channels)) + Le16(16) + "data" +
           Le32(uint32_t(data.size())) + data;
}

class SoundSceneTest : public tooltest::ToolFolderTest {
protected:
    SoundSceneTest() : ToolFolderTest("sndscene") {}

    void MakeDisc();

    // Stereo frames of a 16-bit WAV, or empty when it is not one.
    static bool ReadWav(const std::string& bytes, std::vector<float>& left, std::vector<float>& right) {
        if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return false;
        std::size_t pos = 12;
        while (pos + 8 <= bytes.size()) {
            const std::string id = bytes.substr(pos, 4);
            uint32_t size = 0;
            std::memcpy(&size, bytes.data() + pos + 4, 4);
            if (id == "data") {
                const std::size_t frames = std::min<std::size_t>(size, bytes.size() - pos - 8) / 4;
                for (std::size_t i = 0; i < frames; ++i) {
                    int16_t l, r;
                    std::memcpy(&l, bytes.data() + pos + 8 + 4 * i, 2);
                    std::memcpy(&r, bytes.data() + pos + 10 + 4 * i, 2);
                    left.push_back(l);
                    right.push_back(r);
                }
                return true;
            }
            pos += 8 + size + (size & 1);
        }
        return false;
    }
    // Mean square of both channels over [fromMs, toMs).
    static double Energy(const std::vector<float>& l, const std::vector<float>& r, double fromMs,
                         double toMs) {
        std::size_t a = std::size_t(std::max(0.0, fromMs) * kRate / 1000.0);
        std::size_t b = std::min(l.size(), std::size_t(toMs * kRate / 1000.0));
        double sum = 0.0;
        for (std::size_t i = a; i < b; ++i) sum += double(l[i]) * l[i] + double(r[i]) * r[i];
        return b > a ? sum / double(b - a) : 0.0;
    }
};

// A disc of one sound, "blip" (300 ms of a decaying 500 Hz tone), and the music "scene" (a quiet
// 120 Hz hum).
void SoundSceneTest::MakeDisc() {
    std::vector<int16_t> blip(kRate * 3 / 10);
    for (std::size_t i = 0; i < blip.size(); ++i)
        blip[i] =
            int16_t(12000.0 * std::exp(-double(i) / (kRate * 0.05)) * std::sin(2 * M_PI * 500.0 * i / kRate));
    std::vector<int16_t> hum(2 * kRate * 12);
    for (std::size_t i = 0; i < hum.size() / 2; ++i)
        hum[2 * i] = hum[2 * i + 1] = int16_t(600.0 * std::sin(2 * M_PI * 120.0 * i / kRate));
    Put("src/blip.wav", Wav(blip, 1));
    Put("src/hum.wav", Wav(hum, 2));
    Put("src/list", "blip blip.wav pcm16\n");
    Put("disc/script.ssc", "category(\"non-vo\", 1.0, \"root\");\n"
                           "category(\"vo\", 1.0, \"root\");\n"
                           "category(\"music\", 0.5, \"non-vo\");\n"
                           "sound(\"blip\") { file(\"blip\"); range(40); }\n");
    std::filesystem::create_directories(Path("disc/data/sounds/gcmusic"));
    Run bank = Tool(KEDO_SNDBANK, "src/list disc/data/sounds");
    ASSERT_EQ(bank.status, 0) << bank.err;
    Run music = Tool(KEDO_SNDBANK, "--adp src/hum.wav disc/data/sounds/gcmusic/scene.adp");
    ASSERT_EQ(music.status, 0) << music.err;
}

TEST_F(SoundSceneTest, SceneOfSixtySoundsAndMusicIntoAWav) {
    ASSERT_NO_FATAL_FAILURE(MakeDisc());
    Run scene = Tool(KEDO_SNDSCENE, "--disc disc --out scene.wav");
    ASSERT_EQ(scene.status, 0) << scene.err;

    std::vector<float> l, r;
    ASSERT_TRUE(ReadWav(Get("scene.wav"), l, r));
    EXPECT_NEAR(double(l.size()), 10.0 * kRate, 160.0);

    std::istringstream lines(scene.out);
    std::string word, kind;
    int index;
    double ms, distance;
    std::vector<double> startMs(62, -1.0);
    while (lines >> word >> index >> ms >> kind >> distance)
        if (word == "start" && index >= 0 && index < 62) startMs[std::size_t(index)] = ms;
    for (int i = 0; i < 62; ++i) ASSERT_GE(startMs[std::size_t(i)], 0.0) << i;

    // The music plays under the first sound and is gone by the last two; a sound lasts 300 ms.
    EXPECT_GT(Energy(l, r, 10, 90), 1000.0);
    EXPECT_LT(Energy(l, r, startMs[59] + 310, startMs[60]), 1.0);
    // Each sound's onset: the 40 ms after its start hold clearly more than the 40 ms before
    // (the previous sound has decayed by then).
    for (int i = 0; i < 62; ++i) {
        const double before = Energy(l, r, startMs[i] - 40, startMs[i]);
        const double after = Energy(l, r, startMs[i], startMs[i] + 40);
        EXPECT_GT(after, 2.0 * before + 1000.0) << "sound " << i << " at " << startMs[i] << " ms";
    }
    // At twice its range a sound is attenuated to 1 / (1 + (2r - r) / r) = 1/2 in power terms,
    // which the level curve maps to -30 (tenths of a dB of amplitude): a factor 10^(-1.5/10).
    const double atRange = Energy(l, r, startMs[60], startMs[60] + 200);
    const double atTwice = Energy(l, r, startMs[61], startMs[61] + 200);
    ASSERT_GT(atRange, 0.0);
    EXPECT_NEAR(std::sqrt(atTwice / atRange), std::pow(10.0, -30.0 / 200.0), 0.01);
}

// A WAV that cannot be written whole is a failure, and an older one of the same name stays.
TEST_F(SoundSceneTest, AFullDiskIsAFailure) {
    ASSERT_NO_FATAL_FAILURE(MakeDisc());
    const Run full = Tool(KEDO_SNDSCENE, "--disc disc --out /dev/full --seconds 1");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
    Put("scene.wav", "the good recording");
    const Run limited = ToolOnFullDisk(KEDO_SNDSCENE, "--disc disc --out scene.wav --seconds 1");
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.err.find("scene.wav"), std::string::npos) << limited.err;
    EXPECT_EQ(Get("scene.wav"), "the good recording");
    EXPECT_EQ(Names(), (std::vector<std::string>{"disc", "scene.wav", "src"}));
}

TEST_F(SoundSceneTest, MissingDiscOrBankIsReported) {
    Run noArgs = Tool(KEDO_SNDSCENE, "");
    EXPECT_EQ(noArgs.status, 2);
    std::filesystem::create_directories(Path("empty"));
    Run empty = Tool(KEDO_SNDSCENE, "--disc empty --out x.wav");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("sound.spt"), std::string::npos);
}

} // namespace
