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
    std::filesystem::path mRoot;
};

TEST_F(UserFolderTest, WritesGamePathsUnderTheFolder) {
    std::FILE* file = host::dvd::OpenUserFile("addon\\user_input.cfg");
    ASSERT_NE(file, nullptr);
    std::fputs("text\n", file);
    std::fclose(file);
    std::ifstream in(mRoot / "user" / "addon" / "user_input.cfg");
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "text\n");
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

} // namespace
