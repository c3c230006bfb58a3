// The bank builder end to end: WAV files and a list in, the bank played back through the voices
// out; and music tracks decoded by the disc-stream player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/audio/AudioFixture_test.h"
#include "host/audio/DTK.h"
#include "host/audio/SP.h"
#include "host/audio/Wav.h"
#include "host/dvd/DVD.h"
#include "tools/sndbank_encode.h"

namespace {

using namespace host::audio;

constexpr double kPi = 3.14159265358979;

// `n` counts sample frames, so the result holds `n * channels` values, interleaved. Adding `c` to
// the phase shifts the second channel by one radian, so the two sides of a stereo tone differ and
// a mixdown that took just one of them would not match.
std::vector<int16_t> Tone(std::size_t n, double hz, uint32_t rate, double amplitude, int channels = 1) {
    std::vector<int16_t> s;
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(int16_t(std::lround(amplitude * std::sin(2 * kPi * hz * double(i) / rate + c))));
    return s;
}

// Signal-to-noise ratio of `got` against `want` in dB.
double Snr(const std::vector<int16_t>& want, const std::vector<int16_t>& got, std::size_t from,
           std::size_t count) {
    double signal = 0, noise = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        signal += double(want[i]) * want[i];
        noise += (double(got[i]) - want[i]) * (double(got[i]) - want[i]);
    }
    // The floor on `noise` keeps an exact match from dividing by zero; it gives a very large
    // finite ratio instead.
    return 10 * std::log10(signal / std::max(noise, 1e-9));
}

// Gives each test its own scratch folder and the steps of a round trip: PutWav and Put write the
// inputs, Run starts the builder as a separate process, Get reads back what it wrote, and Play
// loads the finished bank into the mixer.
class SndBankTest : public host::audio::testing::AudioTest {
protected:
    // The process id separates test processes running side by side, and the serial separates
    // fixtures within one process, so no test sees another's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("sndbank-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    static inline int serial = 0;

    void SetUp() override {
        AudioTest::SetUp();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The disc layer is reset before the folder goes, because some tests mount a directory
        // inside it.
        host::dvd::ResetForTests();
        std::filesystem::remove_all(dir);
        AudioTest::TearDown();
    }
    // `samples` is interleaved and its full length is passed to the writer, counting values and
    // not frames. A failed ASSERT leaves just this helper; the calling test carries on with the
    // failure recorded.
    void PutWav(const std::string& name, const std::vector<int16_t>& samples, uint32_t rate,
                uint16_t channels) {
        WavWriter w;
        std::string error;
        ASSERT_TRUE(w.Open((dir / name).string(), rate, channels, error)) << error;
        w.Write(samples.data(), samples.size());
        w.Finish();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // following Run reads it.
    void Put(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // A file that cannot be opened yields an empty vector and no failure, so a missing output
    // shows up in the caller's comparisons.
    std::vector<uint8_t> Get(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Returns the tool's exit code, or -1 if the command did not exit normally. Error output goes
    // through a file in the scratch folder, which each run overwrites; pass `err` to get its text.
    int Run(const std::string& args, std::string* err = nullptr) {
        std::string errPath = (dir / "stderr.txt").string();
        int status = std::system((std::string(KEDO_SNDBANK) + " " + args + " 2>" + errPath).c_str());
        if (err) {
            std::ifstream in(errPath);
            err->assign(std::istreambuf_iterator<char>(in), {});
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Loads the built bank at `base` as the game does and plays entry `index`; returns the left
    // output of `frames` frames.
    std::vector<int16_t> Play(uint32_t index, int frames, uint32_t base = 0x10000) {
        std::vector<uint8_t> table = Get("out/sound.spt"), data = Get("out/sound.spd");
        // The sample data has to be in place at `base` before the voice runs, and InitSoundTable
        // gets the same `base` so that the table's entries refer to where the data was put.
        std::copy(data.begin(), data.end(), ar::Bytes(base, uint32_t(data.size())));
        sp::InitSoundTable(table.data(), table.size(), base, ar::kZeroBuffer);
        sp::SoundEntry e;
        EXPECT_TRUE(sp::GetSoundEntry(table.data(), table.size(), index, e));
        Voice* v = LeftVoice();
        // The voice is prepared with the entry's own rate, so a 16 kHz sound is stretched to the
        // mixer's output rate and not played twice as fast.
        sp::PrepareSound(e, v, e.sampleRate);
        SetVoiceState(v, kVoiceRun);
        return MixLeft(frames);
    }
};

TEST_F(SndBankTest, BankPlaysBackThroughTheVoices) {
    const std::vector<int16_t> tone = Tone(3000, 440, 32000, 12000);
    std::vector<int16_t> stereo = Tone(1000, 300, 32000, 8000, 2);
    PutWav("tone.wav", tone, 32000, 1);
    PutWav("slow.wav", tone, 16000, 1);
    PutWav("stereo.wav", stereo, 32000, 2);
    // The comment line, the blank line and the doubled space are deliberate: the expected name
    // list below shows that they use up no index, and that the capital in "Slow" is kept.
    Put("list.txt", "# the demo list\n"
                    "pcm  tone.wav pcm16\n"
                    "\n"
                    "adpcm tone.wav\n"
                    "Slow slow.wav pcm16\n"
                    "byte tone.wav pcm8\n"
                    "mix stereo.wav pcm16\n"
                    "ring tone.wav adpcm loop=1400\n");
    std::string err;
    ASSERT_EQ(Run((dir / "list.txt").string() + " " + (dir / "out").string(), &err), 0) << err;
    std::vector<uint8_t> inc = Get("out/sound.inc");
    EXPECT_EQ(std::string(inc.begin(), inc.end()),
              "SFX(\"pcm\", 0);\nSFX(\"adpcm\", 1);\nSFX(\"Slow\", 2);\nSFX(\"byte\", 3);\nSFX(\"mix\", 4);\n"
              "SFX(\"ring\", 5);\n");
    EXPECT_EQ(Get("out/sound.spd").size() % 32, 0u);

    // PCM16 plays back exactly, then stops.
    std::vector<int16_t> out = Play(0, 20);
    // The tone has 3000 samples and 20 mixer frames give 3200, so the output runs past the end and
    // the stop can be checked too.
    for (std::size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(out[i], tone[i]) << i;
    EXPECT_EQ(out[tone.size() + 1], 0);
    EXPECT_EQ(GetVoiceState(GetVoice(0)), uint32_t(kVoiceStop));

    // The mixer is started afresh before each further entry, so nothing still playing from the
    // previous one can mix into the result.
    ResetForTests();
    Init();
    out = Play(1, 20);
    // ADPCM is lossy, so closeness is judged by signal-to-noise ratio and not sample by sample.
    EXPECT_GT(Snr(tone, out, 0, tone.size()), 30.0);

    // Half the rate: every other output sample is the midpoint of two source samples.
    ResetForTests();
    Init();
    out = Play(2, 40);
    // Source sample `i` lands on output `2 * i`. The loop stops one short of the end because the
    // last sample has no successor to take a midpoint with, and the tolerance of 1 allows for
    // rounding of that midpoint.
    for (std::size_t i = 0; i + 1 < tone.size(); ++i) {
        ASSERT_EQ(out[2 * i], tone[i]) << i;
        ASSERT_NEAR(out[2 * i + 1], (tone[i] + tone[i + 1]) / 2, 1) << i;
    }

    ResetForTests();
    Init();
    out = Play(3, 20);
    // Eight bits keep steps of 256 in the 16-bit range, hence the tolerance.
    for (std::size_t i = 0; i < tone.size(); ++i) ASSERT_NEAR(out[i], tone[i], 256) << i;

    // Stereo files are mixed down to mono.
    ResetForTests();
    Init();
    out = Play(4, 10);
    // The match is exact, so the tool's mixdown has to round as integer division does, towards
    // zero: a pair summing to -3 must give -1.
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(out[i], (stereo[2 * i] + stereo[2 * i + 1]) / 2) << i;

    // A looped ADPCM sample continues at its loop start with the loop context.
    ResetForTests();
    Init();
    out = Play(5, 60);
    // Builds the expected output: the whole tone once, then samples 1400 to 2999 over and over.
    // For 60 frames of 160 samples, 9600 in all, that is 3000 plus five repeats of 1600.
    std::vector<int16_t> looped(tone);
    while (looped.size() < out.size()) looped.insert(looped.end(), tone.begin() + 1400, tone.end());
    // The first pass and the repeats are measured apart, so that a clean first pass cannot hide a
    // bad decoder state after the loop.
    EXPECT_GT(Snr(looped, out, 0, tone.size()), 30.0);
    EXPECT_GT(Snr(looped, out, tone.size(), out.size() - tone.size()), 30.0);
    EXPECT_EQ(GetVoiceState(GetVoice(0)), uint32_t(kVoiceRun));
}

// Each list must end the tool with exit code 1 and a message containing the given fragment; where
// the fragment starts with a number in brackets, that is the line of the list at fault. The loop
// start of 100 is the boundary case: a 100-sample tone has indices 0 to 99.
TEST_F(SndBankTest, BadListsAreRefusedWithTheLine) {
    PutWav("tone.wav", Tone(100, 440, 32000, 1000), 32000, 1);
    Put("bad.wav", "RIFF but not really");
    struct Case {
        const char* list;
        const char* message;
    } cases[] = {
        {"a tone.wav\nb tone.wav stereo\n", "(2): unknown word \"stereo\""},
        {"a\n", "(1): no WAV file after \"a\""},
        {"a missing.wav\n", "missing.wav\" does not exist"},
        {"a bad.wav\n", "(1): "},
        {"a tone.wav loop=x\n", "(1): bad loop start \"loop=x\""},
        {"a tone.wav loop=100\n", "loop start 100 lies past its 100 samples"},
        {"a\"b tone.wav\n", "cannot be written to the name list"},
    };
    for (const Case& c : cases) {
        Put("list.txt", c.list);
        std::string err;
        EXPECT_EQ(Run((dir / "list.txt").string() + " " + (dir / "out").string(), &err), 1) << c.list;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // Missing arguments are a usage error with its own exit code, 2, distinct from the 1 for bad
    // input.
    EXPECT_EQ(Run("", nullptr), 2);
}

// An empty bank or a cut-off track would be written and then play nothing: refused, nothing written.
TEST_F(SndBankTest, NothingToPackWritesNothing) {
    // A folder with a file's name, to show that the tool looks at what the path is and not at its
    // extension.
    std::filesystem::create_directories(dir / "folder.txt");
    std::vector<int16_t> stereo = Tone(4800, 440, 48000, 8000, 2);
    PutWav("whole.wav", stereo, 48000, 2);
    std::vector<uint8_t> whole = Get("whole.wav");
    // The header is copied whole and still states the full length, while about half of the sample
    // data is gone.
    std::ofstream(dir / "half.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(whole.size() / 2));
    // A header that claims 65,535 channels over a few hundred samples: not one whole frame.
    PutWav("many.wav", Tone(480, 440, 48000, 8000), 48000, 65535);
    struct Case {
        const char* list; // null: the arguments alone
        std::string arguments;
        const char* message;
    };
    const std::string out = (dir / "out").string();
    const Case cases[] = {
        {"", (dir / "list.txt").string() + " " + out, "names no sample"},
        {"# only a comment\n\n", (dir / "list.txt").string() + " " + out, "names no sample"},
        {nullptr, (dir / "folder.txt").string() + " " + out, "is a folder"},
        {nullptr, (dir / "missing.txt").string() + " " + out, "does not exist"},
        {nullptr, "--adp " + (dir / "half.wav").string() + " " + out + ".adp", "cut short"},
        {nullptr, "--adp " + (dir / "folder.txt").string() + " " + out + ".adp", "is a folder"},
        {nullptr, "--adp " + (dir / "many.wav").string() + " " + out + ".adp", "65535 channels"},
        {"a many.wav\n", (dir / "list.txt").string() + " " + out, "65535 channels"},
    };
    for (const Case& c : cases) {
        // Cases with a null list leave the previous list.txt in place; their arguments do not name
        // it.
        if (c.list) Put("list.txt", c.list);
        std::string err;
        EXPECT_EQ(Run(c.arguments, &err), 1) << c.arguments;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Both possible outputs are checked after every case. The scratch folder is shared by the
        // cases, so an output left by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.arguments;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.adp")) << c.arguments;
    }
}

TEST_F(SndBankTest, MusicTrackDecodesThroughTheDiscStream) {
    // One second of stereo at 48 kHz: a tone on the left, another on the right.
    std::vector<int16_t> music;
    // The sides differ in pitch and level, so swapped or mixed channels would fail the comparison
    // at the end.
    for (std::size_t i = 0; i < 48000; ++i) {
        music.push_back(int16_t(std::lround(9000 * std::sin(2 * kPi * 440 * double(i) / 48000))));
        music.push_back(int16_t(std::lround(6000 * std::sin(2 * kPi * 660 * double(i) / 48000))));
    }
    PutWav("music.wav", music, 48000, 2);
    std::filesystem::create_directories(dir / "disc" / "data" / "sounds" / "gcmusic");
    std::string err;
    ASSERT_EQ(Run("--adp " + (dir / "music.wav").string() + " " +
                      (dir / "disc/data/sounds/gcmusic/theme.adp").string(),
                  &err),
              0)
        << err;
    // Both divisions round up, first to whole 28-sample frames and then to whole 1 KiB blocks:
    // 48000 samples need 1715 frames, or 54880 bytes, which fill 54 blocks, or 55296 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / "disc/data/sounds/gcmusic/theme.adp"),
              ((48000 + 27) / 28 * 32 + 1023) / 1024 * 1024);

    host::dvd::Init();
    ASSERT_TRUE(host::dvd::Mount((dir / "disc").string()));
    dtk::Init();
    dtk::Track track;
    ASSERT_TRUE(dtk::QueueTrack("data/sounds/gcmusic/theme.adp", &track, 0, nullptr));
    dtk::SetState(dtk::kStateRunning);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
    std::vector<int16_t> left, right;
    int16_t frame[kFrameSamples * 2];
    // The limit of 220 frames is about 1.1 s, a little more than the padded track lasts (54 blocks
    // hold 48384 samples, 1.008 s), so a track that never stopped would end the loop and fail the
    // state check below.
    for (int f = 0; f < 220 && dtk::GetState() == dtk::kStateRunning; ++f) {
        MixFrame(frame);
        for (int i = 0; i < kFrameSamples; ++i) {
            left.push_back(frame[2 * i]);
            right.push_back(frame[2 * i + 1]);
        }
    }
    EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped)); // one second, played once
    // The decoded track is the tone at 32 kHz, give or take the resampler's delay.
    std::vector<int16_t> wantL, wantR;
    for (std::size_t i = 0; i < 32000; ++i) {
        wantL.push_back(int16_t(std::lround(9000 * std::sin(2 * kPi * 440 * double(i) / 32000))));
        wantR.push_back(int16_t(std::lround(6000 * std::sin(2 * kPi * 660 * double(i) / 32000))));
    }
    // Guards the comparisons below, which read up to sample 21000 plus the lag.
    ASSERT_GE(left.size(), 31000u);
    double best = -100;
    // The delay is not assumed: each shift from 0 to 63 samples is tried and the best ratio
    // counts. The window starts at sample 1000 to leave out the start of playback.
    for (std::size_t lag = 0; lag < 64; ++lag) {
        std::vector<int16_t> shifted(left.begin() + std::ptrdiff_t(lag), left.end());
        best = std::max(best, Snr(wantL, shifted, 1000, 20000));
    }
    EXPECT_GT(best, 20.0);
    best = -100;
    for (std::size_t lag = 0; lag < 64; ++lag) {
        std::vector<int16_t> shifted(right.begin() + std::ptrdiff_t(lag), right.end());
        best = std::max(best, Snr(wantR, shifted, 1000, 20000));
    }
    EXPECT_GT(best, 20.0);
}

// Repeat modes over a queue of two short tracks: a steady level of +8000 (A) and -8000 (B) on the
// left, the right at a quarter of it; the mix is sampled in the middle of each track's turn.
TEST_F(SndBankTest, RepeatModesAndVolume) {
    // 4480 samples make 160 frames of 32 bytes, exactly 5120 bytes. Padding would add silence to
    // each turn and shift the later windows off their tracks.
    auto level = [](int16_t value) {
        std::vector<int16_t> s;
        for (int i = 0; i < 4480; ++i) { // five whole blocks at 48 kHz, so no silence is added
            s.push_back(value);
            s.push_back(int16_t(value / 4));
        }
        return sndbank::EncodeDiscStream(s);
    };
    std::filesystem::create_directories(dir / "disc");
    std::vector<uint8_t> a = level(8000), b = level(-8000);
    std::ofstream(dir / "disc/a.adp", std::ios::binary)
        .write(reinterpret_cast<const char*>(a.data()), std::streamsize(a.size()));
    std::ofstream(dir / "disc/b.adp", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    host::dvd::Init();
    ASSERT_TRUE(host::dvd::Mount((dir / "disc").string()));

    struct Case {
        uint32_t mode;
        // 1 stands for track A, -1 for track B and 0 for silence once the queue has run out.
        std::vector<int> expected; // sign of the left level in each turn of one track's length
        uint32_t finalState;
    } cases[] = {
        {dtk::kRepeatNone, {1, -1, 0, 0, 0}, dtk::kStateStopped},
        {dtk::kRepeatAll, {1, -1, 1, -1, 1}, dtk::kStateRunning},
        {dtk::kRepeatSingle, {1, 1, 1, 1, 1}, dtk::kStateRunning},
    };
    for (const Case& c : cases) {
        dtk::Init();
        dtk::Track ta, tb;
        ASSERT_TRUE(dtk::QueueTrack("a.adp", &ta, 0, nullptr));
        ASSERT_TRUE(dtk::QueueTrack("b.adp", &tb, 0, nullptr));
        dtk::SetRepeatMode(c.mode);
        dtk::SetState(dtk::kStateRunning);
        ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
        std::vector<int16_t> left, right;
        int16_t frame[kFrameSamples * 2];
        // At 32 kHz a turn lasts 4480 * 2 / 3, about 2987 samples, so five turns take some 14933
        // of the 16000 samples mixed here.
        for (int f = 0; f < 100; ++f) { // 0.5 s
            MixFrame(frame);
            for (int i = 0; i < kFrameSamples; ++i) {
                left.push_back(frame[2 * i]);
                right.push_back(frame[2 * i + 1]);
            }
        }
        // The middle of turn 0 is sample 1493 and that of turn 4 is 13440. Eight points from 400
        // before to 300 after the middle are compared, which stays clear of the joins and inside
        // the recorded output.
        for (std::size_t turn = 0; turn < c.expected.size(); ++turn) {
            // A window well inside the turn (the resampler smooths the joins).
            auto mid = std::size_t((double(turn) + 0.5) * 4480 * 32000 / 48000);
            int want = c.expected[turn] * 8000;
            for (std::size_t i = mid - 400; i < mid + 400; i += 100) {
                EXPECT_NEAR(left[i], want, 300) << "mode " << c.mode << " at " << i;
                EXPECT_NEAR(right[i], want / 4, 300) << "mode " << c.mode << " at " << i;
            }
        }
        EXPECT_EQ(dtk::GetState(), c.finalState) << c.mode;
        // The queue was given the addresses of `ta` and `tb`, which end with this pass of the
        // loop, so it is emptied first. The check after it shows that flushing also stops a track
        // still repeating.
        dtk::FlushTracks(nullptr);
        EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped));
    }

    // Volume per channel, 255 for full level.
    dtk::Track ta;
    ASSERT_TRUE(dtk::QueueTrack("a.adp", &ta, 0, nullptr));
    dtk::SetVolume(128, 0);
    dtk::SetState(dtk::kStateRunning);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
    int16_t frame[kFrameSamples * 2];
    // Ten frames are 1600 samples, still within track A, and `frame` keeps just the last of them,
    // well past the start of playback.
    for (int f = 0; f < 10; ++f) MixFrame(frame);
    // 8000 * 128 / 255 is 4015 in integer arithmetic. The right side has volume 0 and must be
    // exactly silent, though the track carries 2000 there.
    EXPECT_NEAR(frame[0], 8000 * 128 / 255, 200);
    EXPECT_EQ(frame[1], 0);
}

} // namespace
