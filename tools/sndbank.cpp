// sndbank: builds the sound bank ("sound.spt", "sound.spd", "sound.inc") from WAV files, or a
// disc-stream music track (".adp") from one WAV file.
//
//   sndbank LIST OUTDIR          the bank from the samples LIST names, into OUTDIR
//   sndbank --adp IN.wav OUT.adp  a music track (resampled to 48 kHz stereo)
//
// LIST: one sample per line, in table order (the line's position is the sample's index);
// blank lines and lines starting with '#' are skipped:
//
//   NAME  FILE.wav  [adpcm|pcm16|pcm8]  [loop[=START]]
//
// NAME is the name the game asks for (no spaces, no quotes); FILE is relative to the list's
// folder: 16-bit PCM WAV, mono or stereo (mixed down to mono), at its own sample rate. The format
// defaults to adpcm. "loop" loops the whole sample, "loop=START" from sample START to its end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/audio/Wav.h"
#include "host/os/HostFile.h"
#include "tools/sndbank_encode.h"

namespace {

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
    std::string error;
    if (host::os::WriteHostFile(path, data, size, error)) return true;
    std::fprintf(stderr, "sndbank: %s\n", error.c_str());
    return false;
}

bool LoadWav(const std::string& path, uint32_t& rate, uint16_t& channels, std::vector<int16_t>& samples,
             std::string& error) {
    std::vector<uint8_t> bytes;
    if (!host::os::ReadHostFile(path, bytes, error)) return false;
    if (!host::audio::ReadWav(bytes, rate, channels, samples, error)) {
        error = "\"" + path + "\": " + error;
        return false;
    }
    // A header may claim anything: what is neither mono nor stereo, or holds not one whole frame,
    // would be written as an empty sound.
    if (channels != 1 && channels != 2) {
        error = "\"" + path + "\" has " + std::to_string(channels) + " channels; a sound is mono or stereo";
        return false;
    }
    if (samples.size() < channels) {
        error = "\"" + path + "\" holds no samples";
        return false;
    }
    if (rate == 0) {
        error = "\"" + path + "\" gives a sample rate of 0";
        return false;
    }
    return true;
}

int BuildMusic(const std::string& in, const std::string& out) {
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
    std::string error;
    if (!LoadWav(in, rate, channels, samples, error)) {
        std::fprintf(stderr, "sndbank: %s\n", error.c_str());
        return 1;
    }
    std::vector<int16_t> stereo;
    const std::size_t frames = samples.size() / channels;
    for (std::size_t i = 0; i < frames; ++i) {
        int16_t left = samples[i * channels];
        int16_t right = channels > 1 ? samples[i * channels + 1] : left;
        stereo.push_back(left);
        stereo.push_back(right);
    }
    std::vector<uint8_t> adp = sndbank::EncodeDiscStream(sndbank::Resample(stereo, 2, rate, 48000));
    if (!WriteFile(out, adp.data(), adp.size())) return 1;
    return 0;
}

int BuildBank(const std::string& listPath, const std::string& outDir) {
    std::vector<uint8_t> listBytes;
    std::string readError;
    if (!host::os::ReadHostFile(listPath, listBytes, readError)) {
        std::fprintf(stderr, "sndbank: %s\n", readError.c_str());
        return 1;
    }
    std::istringstream list(std::string(listBytes.begin(), listBytes.end()));
    const std::filesystem::path folder = std::filesystem::path(listPath).parent_path();
    std::vector<sndbank::Sample> samples;
    std::string line;
    int lineNumber = 0;
    while (std::getline(list, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string name, file, word;
        if (!(words >> name) || name[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            std::fprintf(stderr, "sndbank: %s(%d): %s\n", listPath.c_str(), lineNumber, why.c_str());
            return 1;
        };
        if (!(words >> file)) return fail("no WAV file after \"" + name + "\"");
        sndbank::Sample s;
        s.name = name;
        while (words >> word) {
            if (word == "adpcm") {
                s.format = sndbank::Format::Adpcm;
            } else if (word == "pcm16") {
                s.format = sndbank::Format::Pcm16;
            } else if (word == "pcm8") {
                s.format = sndbank::Format::Pcm8;
            } else if (word == "loop") {
                s.loop = true;
            } else if (word.rfind("loop=", 0) == 0) {
                s.loop = true;
                char* end = nullptr;
                unsigned long start = std::strtoul(word.c_str() + 5, &end, 10);
                if (end == word.c_str() + 5 || *end != '\0' || start > 0xFFFFFFFFul)
                    return fail("bad loop start \"" + word + "\"");
                s.loopStart = uint32_t(start);
            } else {
                return fail("unknown word \"" + word + "\"");
            }
        }
        uint16_t channels = 0;
        std::vector<int16_t> interleaved;
        std::string error;
        if (!LoadWav((folder / file).string(), s.sampleRate, channels, interleaved, error))
            return fail(error);
        const std::size_t frames = interleaved.size() / channels;
        s.samples.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            int32_t sum = 0;
            for (uint16_t c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
            s.samples[i] = int16_t(sum / int32_t(channels));
        }
        samples.push_back(std::move(s));
    }
    // An empty bank would load as a disc without sounds.
    if (samples.empty()) {
        std::fprintf(stderr, "sndbank: %s names no sample; nothing written\n", listPath.c_str());
        return 1;
    }
    sndbank::Bank bank;
    std::string error;
    if (!sndbank::BuildBank(samples, bank, error)) {
        std::fprintf(stderr, "sndbank: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path out(outDir);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    // The three files belong together: each is on the disk beside its place before any replaces
    // the older bank's, so that a full disk leaves the older bank whole.
    struct File {
        const char* name;
        const void* bytes;
        std::size_t size;
    };
    const File files[] = {{"sound.spt", bank.table.data(), bank.table.size()},
                          {"sound.spd", bank.data.data(), bank.data.size()},
                          {"sound.inc", bank.names.data(), bank.names.size()}};
    host::os::HostFileWriter writers[3];
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        const std::string path = (out / files[i].name).string();
        ok = writers[i].Open(path, error);
        if (ok && (std::fwrite(files[i].bytes, 1, files[i].size, writers[i].File()) != files[i].size ||
                   std::fflush(writers[i].File()) != 0)) {
            error = "cannot write \"" + path + "\": " + std::strerror(errno);
            ok = false;
        }
    }
    for (int i = 0; i < 3 && ok; ++i) ok = writers[i].Commit(error);
    if (!ok) {
        std::fprintf(stderr, "sndbank: %s; the bank in \"%s\" is not written\n", error.c_str(),
                     outDir.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--adp") return BuildMusic(argv[2], argv[3]);
    if (argc == 3 && argv[1][0] != '-') return BuildBank(argv[1], argv[2]);
    std::fprintf(stderr, "usage: sndbank LIST OUTDIR\n       sndbank --adp IN.wav OUT.adp\n");
    return 2;
}
