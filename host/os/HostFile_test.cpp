#include "host/os/HostFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class HostFileTest : public testing::Test {
protected:
    void SetUp() override {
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
        std::vector<uint8_t> read{1, 2, 3};
        std::string error;
        EXPECT_FALSE(host::os::ReadHostFile(Path(c.name), read, error)) << c.name;
        EXPECT_TRUE(read.empty()) << c.name;
        EXPECT_NE(error.find(Path(c.name)), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
