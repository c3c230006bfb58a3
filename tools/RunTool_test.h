// The tests of the command-line tools run the built programs in a temporary folder of their own and
// judge them by their exit status and both outputs; this is that folder and that run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tooltest {

// A PNG file of a few dozen bytes whose header claims a picture of width x height 8-bit grey
// pixels, with hardly any picture data after it: what a reader that trusts the header would
// allocate for.
inline std::string PngClaiming(uint32_t width, uint32_t height) {
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto chunk = [&](const std::string& type, const std::string& body) {
        return be32(uint32_t(body.size())) + type + body + be32(crc(type + body));
    };
    const std::string header = be32(width) + be32(height) + std::string{8, 0, 0, 0, 0};
    // A reader stops at the first picture data chunk to learn the size; this one holds little.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", std::string(16, 0)) +
           chunk("IEND", "");
}

class ToolFolderTest : public testing::Test {
protected:
    struct Run {
        int status;
        std::string out;
        std::string err;
    };

    // `prefix` names the folder, so that a folder left behind by a crash says which tests made it.
    explicit ToolFolderTest(std::string prefix) : mPrefix(std::move(prefix)) {}

    void SetUp() override {
        // The process id and a serial keep parallel test processes and repeated tests apart.
        static int serial = 0;
        mDir = std::filesystem::temp_directory_path() /
               (mPrefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }
    void Put(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs a tool with arguments (already quoted where needed) in the folder, so that bare names
    // are the folder's files, catching both outputs.
    Run Tool(const char* tool, const std::string& arguments) const {
        const std::string command =
            "cd '" + mDir.string() + "' && '" + tool + "' " + arguments + " >stdout 2>stderr";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Get("stdout"), Get("stderr")};
    }

    // Runs a tool as Tool does on a disk that is full after 1 KiB more of any one file: a write
    // past that fails as on a full disk (the signal such a write raises is ignored, as a full disk
    // raises none).
    Run ToolOnFullDisk(const char* tool, const std::string& arguments) const {
        const std::string command = "cd '" + mDir.string() + "' && (trap '' XFSZ; ulimit -f 2; exec '" +
                                    tool + "' " + arguments + ") >stdout 2>stderr";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Get("stdout"), Get("stderr")};
    }

    // Every name in the folder but the captured outputs, sorted: what a run made or left.
    std::vector<std::string> Names(const std::string& folder = ".") const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mDir / folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout" && name != "stderr") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path mDir;

private:
    std::string mPrefix;
};

} // namespace tooltest
