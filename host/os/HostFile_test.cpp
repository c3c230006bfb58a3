/*
 * Exercises whole-file reads and all-or-nothing writes against the real file system. Each test
 * gets an empty scratch folder from the fixture and works on files inside it, apart from the
 * device test, which uses /dev nodes. Failures are provoked for real, through file modes, a
 * process-wide file size limit and a full device, and the tests then check the message, the
 * destination's old content and the names left in the folder.
 */
#include "host/os/HostFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class HostFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at once out of each other's folders; a
        // folder left by an earlier process with the same id is removed first.
        mDir = fs::temp_directory_path() / ("kedo-hostfile-" + std::to_string(::getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
    }
    void TearDown() override {
        ::chmod((mDir / "locked").c_str(), 0644);
        fs::remove_all(mDir);
    }
    std::string Path(const char* name) const { return (mDir / name).string(); }
    fs::path mDir;
};

TEST_F(HostFileTest, ReadsEveryByteOfAFileLargerThanOneChunk) {
    std::string bytes(200000, '\0');
    // 7 is odd, so the bytes run through all 256 values before repeating. The 200000 bytes take
    // three full chunks of 65536 and a last one of 3392.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    std::ofstream(Path("big"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::vector<uint8_t> read;
    std::string error;
    ASSERT_TRUE(host::os::ReadHostFile(Path("big"), read, error)) << error;
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
}

TEST_F(HostFileTest, EachUnreadablePathSaysWhy) {
    fs::create_directories(mDir / "folder");
    std::ofstream(Path("locked")) << "secret";
    ::chmod(Path("locked").c_str(), 0);
    const bool root = ::geteuid() == 0; // root reads files whatever their mode
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", "does not exist"},
        {"folder", "is a folder, not a file"},
        {"locked", "Permission denied"},
    };
    for (const Case& c : cases) {
        if (root && std::string(c.name) == "locked") continue;
        // Starts with three bytes so that the emptiness check below proves the call cleared them.
        std::vector<uint8_t> read{1, 2, 3};
        std::string error;
        EXPECT_FALSE(host::os::ReadHostFile(Path(c.name), read, error)) << c.name;
        EXPECT_TRUE(read.empty()) << c.name;
        EXPECT_NE(error.find(Path(c.name)), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A file that cannot be opened gives an empty string here, the same as an empty file.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every name in the folder, so that a temporary file left behind shows.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting lets the result be compared with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(HostFileTest, AWriteReplacesTheFileWholeAndLeavesNothingBeside) {
    // Longer than the new text, so a write over the old bytes without truncation would leave a
    // visible tail.
    std::ofstream(Path("out")) << "an older and longer file";
    std::string error;
    ASSERT_TRUE(host::os::WriteHostFile(Path("out"), "new", 3, error)) << error;
    EXPECT_EQ(Contents(Path("out")), "new");
    EXPECT_EQ(Names(mDir), std::vector<std::string>{"out"});
}

TEST_F(HostFileTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBeside) {
    std::ofstream(Path("out")) << "good";
    fs::create_directories(mDir / "folder");
    std::ofstream(mDir / "folder" / "inside") << "kept";
    const std::string big(64 * 1024, 'x');
    std::string error;

    // A full disk, as a file size limit: the write fails part way, with the signal such a write
    // raises ignored as a full disk raises none.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops, so the old value can be set again afterwards. Of the 65536 bytes
    // at most 4096 fit in the temporary file.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal handler are restored, as
    // both apply to the whole process, including the test framework's own output.
    const bool written = host::os::WriteHostFile(Path("out"), big.data(), big.size(), error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find(Path("out")), std::string::npos) << error;
    EXPECT_EQ(Contents(Path("out")), "good");

    // A folder where the file belongs stays, with all it holds.
    error.clear();
    // Open refuses a folder before it makes a temporary file, which is why the list below holds
    // just the two original names.
    EXPECT_FALSE(host::os::WriteHostFile(Path("folder"), "x", 1, error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_EQ(Contents((mDir / "folder" / "inside").string()), "kept");
    EXPECT_EQ(Names(mDir), (std::vector<std::string>{"folder", "out"}));
}

TEST_F(HostFileTest, ADeviceIsWrittenStraightAndAFullOneFails) {
    std::string error;
    EXPECT_TRUE(host::os::WriteHostFile("/dev/null", "x", 1, error)) << error;
    // The single byte fits in the stream's buffer, so fwrite succeeds and the error first shows
    // when Commit flushes.
    EXPECT_FALSE(host::os::WriteHostFile("/dev/full", "x", 1, error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    // The device is still a device (a writer that renamed over it would have replaced it).
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

} // namespace
