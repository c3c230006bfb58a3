/*
 * Exercises the blocking read with no disc-error handler installed, on a ten-byte file in a
 * mounted temporary directory. The tests cover the zero-filled tail of a whole-block read, the
 * report and failure when the drive is in trouble, refused requests, and the engine file reader
 * going through the installed hook. The fixture mounts and opens the file afresh for each test and
 * sets the drive idle before closing it.
 */
#include "platform/disc/DVDReadPrio.h"

#include "engine/core/KedoFile.h"
#include "host/dvd/DVD.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class DVDReadPrioTest : public testing::Test {
protected:
    void SetUp() override {
        mRoot = std::filesystem::temp_directory_path() / ("kedo-dvdread-" + std::to_string(::getpid()));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        std::ofstream(mRoot / "data.bin", std::ios::binary) << "0123456789";
        ASSERT_TRUE(host::dvd::Mount(mRoot.string()));
        ASSERT_TRUE(host::dvd::Open("data.bin", &mInfo));
    }
    void TearDown() override {
        host::dvd::InjectDriveState(host::dvd::kStateEnd);
        host::dvd::Close(&mInfo);
        host::dvd::Unmount();
        std::filesystem::remove_all(mRoot);
    }
    std::filesystem::path mRoot;
    host::dvd::FileInfo mInfo;
    alignas(32) char mBuffer[64];
};

TEST_F(DVDReadPrioTest, ReadsWholeBlocksAndWaitsForCompletion) {
    int marker = 0;
    mInfo.userData = &marker;
    // Filled with a non-zero byte so that the zeros checked below must come from the read.
    std::memset(mBuffer, 'x', sizeof(mBuffer));
    EXPECT_EQ(_DVDReadPrio(&mInfo, mBuffer, 64, 0, 2), 64);
    EXPECT_EQ(std::string(mBuffer, 10), "0123456789");
    EXPECT_EQ(mBuffer[10], 0); // past the end of the file: zeros
    EXPECT_EQ(mBuffer[63], 0);
    EXPECT_EQ(mInfo.userData, &marker); // the caller's field is given back
    EXPECT_EQ(host::dvd::GetDriveStatus(), host::dvd::kStateEnd);
}

TEST_F(DVDReadPrioTest, FailingDriveIsReportedAndFailsRead) {
    // With no handler the read gives up on these two states once it has completed; an open cover
    // or a missing disc would keep it waiting.
    for (int32_t state : {host::dvd::kStateFatalError, host::dvd::kStateRetry}) {
        host::dvd::InjectDriveState(state);
        testing::internal::CaptureStderr();
        EXPECT_LT(_DVDReadPrio(&mInfo, mBuffer, 64, 0, 2), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(state == host::dvd::kStateRetry ? "DVD: retry\n" : "DVD: fatal error\n"),
                  std::string::npos)
            << said;
        host::dvd::InjectDriveState(host::dvd::kStateEnd);
    }
}

TEST_F(DVDReadPrioTest, RefusedRequestFails) {
    EXPECT_LT(_DVDReadPrio(&mInfo, mBuffer, 33, 0, 2), 0); // not whole blocks
    EXPECT_LT(_DVDReadPrio(nullptr, mBuffer, 32, 0, 2), 0);
}

TEST_F(DVDReadPrioTest, FileReaderGoesThroughItOnceInstalled) {
    InstallDVDReadPrio();
    KedoFile file("/data.bin", "r");
    EXPECT_GE(file.GetEntry(), 0);
    EXPECT_EQ(file.Size(), 10);
    EXPECT_EQ(file.Getc(), '0');
    // Swapping in null returns the hook that was set, which proves the install and also takes it
    // off for later tests.
    EXPECT_EQ(KedoFile::SetReadHook(nullptr), &_DVDReadPrio);
}

} // namespace
