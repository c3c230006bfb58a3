#include "host/dvd/UserFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

class UserFolderTest : public testing::Test {
protected:
    void SetUp() override {
        mRoot = std::filesystem::temp_directory_path() / ("kedo-user-" + std::to_string(::getpid()));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot / "user");
        host::dvd::SetUserFolder((mRoot / "user").string());
    }
    void TearDown() override {
        host::dvd::SetUserFolder("");
        std::filesystem::remove_all(mRoot);
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream read;
        read << in.rdbuf();
        return read.str();
    }
    std::filesystem::path mRoot;
};

TEST_F(UserFolderTest, WritesGamePathsUnderTheFolder) {
    std::FILE* file = host::dvd::OpenUserFile("addon\\user_input.cfg");
    ASSERT_NE(file, nullptr);
    std::fputs("text\n", file);
    EXPECT_TRUE(host::dvd::CloseUserFile(file));
    EXPECT_EQ(Read(mRoot / "user" / "addon" / "user_input.cfg"), "text\n");
    EXPECT_FALSE(std::filesystem::exists(mRoot / "user" / "addon" / "user_input.cfg.new"));
}

// The ".new" files of saves killed before their rename are cleared when the folder is taken up
// again; everything else stays.
TEST_F(UserFolderTest, LeftoversOfKilledSavesGoAtTheNextStart) {
    const auto user = mRoot / "user";
    std::filesystem::create_directories(user / "addon");
    for (const char* name : {"save.txt", "save.txt.new", "addon/user_input.cfg", "addon/user_input.cfg.new"})
        std::ofstream(user / name) << name;
    host::dvd::SetUserFolder(user.string());
    EXPECT_TRUE(std::filesystem::exists(user / "save.txt"));
    EXPECT_TRUE(std::filesystem::exists(user / "addon" / "user_input.cfg"));
    EXPECT_FALSE(std::filesystem::exists(user / "save.txt.new"));
    EXPECT_FALSE(std::filesystem::exists(user / "addon" / "user_input.cfg.new"));
}

// A save stopped half way (a crash, a full disk) must leave the last whole file to be read.
TEST_F(UserFolderTest, OldFileStandsUntilTheNewOneIsClosed) {
    const auto saved = mRoot / "user" / "addon" / "user_input.cfg";
    std::FILE* file = host::dvd::OpenUserFile("addon/user_input.cfg");
    ASSERT_NE(file, nullptr);
    std::fputs("old\n", file);
    ASSERT_TRUE(host::dvd::CloseUserFile(file));
    file = host::dvd::OpenUserFile("addon/user_input.cfg");
    ASSERT_NE(file, nullptr);
    std::fputs("new, and longer than the old\n", file);
    std::fflush(file);
    EXPECT_EQ(Read(saved), "old\n");
    EXPECT_TRUE(host::dvd::CloseUserFile(file));
    EXPECT_EQ(Read(saved), "new, and longer than the old\n");
}

TEST_F(UserFolderTest, FailedSaveSaysSoAndLeavesNoNewFile) {
    // A folder that is not empty where the file goes: the rename over it fails.
    std::filesystem::create_directories(mRoot / "user" / "addon" / "user_input.cfg" / "inside");
    std::FILE* file = host::dvd::OpenUserFile("addon/user_input.cfg");
    ASSERT_NE(file, nullptr);
    std::fputs("text\n", file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host::dvd::CloseUserFile(file));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(mRoot / "user" / "addon" / "user_input.cfg.new"));
    EXPECT_TRUE(std::filesystem::is_directory(mRoot / "user" / "addon" / "user_input.cfg" / "inside"));
}

TEST_F(UserFolderTest, RefusesPathsOutsideTheFolderAndMissingFolders) {
    testing::internal::CaptureStderr();
    for (const char* path : {"../escape.cfg", "addon\\..\\..\\escape.cfg", "/tmp/escape.cfg", ""})
        EXPECT_EQ(host::dvd::OpenUserFile(path), nullptr) << path;
    EXPECT_EQ(host::dvd::OpenUserFile(nullptr), nullptr);
    EXPECT_FALSE(std::filesystem::exists(mRoot / "escape.cfg"));
    host::dvd::SetUserFolder("");
    EXPECT_EQ(host::dvd::OpenUserFile("addon/user_input.cfg"), nullptr);
    // A folder that cannot be made: a file stands where it would go.
    std::ofstream(mRoot / "user" / "blocked") << "x";
    host::dvd::SetUserFolder((mRoot / "user").string());
    EXPECT_EQ(host::dvd::OpenUserFile("blocked/user_input.cfg"), nullptr);
    testing::internal::GetCapturedStderr();
}

// The memory folder keeps what is written under the same paths and rules, and writes no file.
TEST_F(UserFolderTest, MemoryFolderKeepsClosedFilesAndWritesNothingToDisk) {
    host::dvd::UseMemoryUserFolder();
    std::string text;
    EXPECT_FALSE(host::dvd::GetMemoryUserFile("addon/user_input.cfg", text));
    std::FILE* file = host::dvd::OpenUserFile("addon\\user_input.cfg");
    ASSERT_NE(file, nullptr);
    std::fputs("old\n", file);
    ASSERT_TRUE(host::dvd::CloseUserFile(file));
    file = host::dvd::OpenUserFile("addon/user_input.cfg");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "new %d\n", 2);
    // The old text stands until the new file is closed.
    ASSERT_TRUE(host::dvd::GetMemoryUserFile("addon\\user_input.cfg", text));
    EXPECT_EQ(text, "old\n");
    ASSERT_TRUE(host::dvd::CloseUserFile(file));
    ASSERT_TRUE(host::dvd::GetMemoryUserFile("addon/user_input.cfg", text));
    EXPECT_EQ(text, "new 2\n");
    EXPECT_TRUE(std::filesystem::is_empty(mRoot / "user"));

    testing::internal::CaptureStderr();
    EXPECT_EQ(host::dvd::OpenUserFile("../escape.cfg"), nullptr);
    testing::internal::GetCapturedStderr();
    // Leaving the memory folder forgets its files.
    host::dvd::SetUserFolder((mRoot / "user").string());
    EXPECT_FALSE(host::dvd::GetMemoryUserFile("addon/user_input.cfg", text));
}

} // namespace
