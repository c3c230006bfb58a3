/*
 * Checks how drive states become disc-error codes and how a blocking read behaves while the drive
 * is in trouble. The tests inject a state into the host drive, then run a check or a read; the
 * recording handler counts down and can put the drive back to idle, which lets the read loop
 * finish. Handlers, recorded codes and the injected state outlive a single test, so the fixture
 * resets them in its set-up and teardown.
 */
#include "platform/disc/DVDErr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/dvd/DVD.h"
#include "host/os/OS.h"
#include "platform/disc/DVDReadPrio.h"

namespace {

// What the handlers saw; the error handler closes the cover again after a few message frames.
struct Seen {
    static inline std::vector<int> codes;
    static inline int resets = 0;
    static inline int framesUntilFixed = 0;
    static void Error(int code) {
        codes.push_back(code);
        // The count drops before it is compared, so a start of 5 repairs the drive on the fifth
        // call. A start of 0 or -1 goes straight to negative values and leaves the drive as it is.
        if (--framesUntilFixed == 0) host::dvd::InjectDriveState(host::dvd::kStateEnd);
    }
    static void Reset(int) { ++resets; }
};

class DVDErrTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        mRoot = std::filesystem::temp_directory_path() / ("kedo-dvderr-" + std::to_string(::getpid()));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        std::ofstream(mRoot / "data.bin", std::ios::binary) << "abcdef";
        ASSERT_TRUE(host::dvd::Mount(mRoot.string()));
        ASSERT_TRUE(host::dvd::Open("data.bin", &mInfo));
        DVDErr::ResetForTests();
        Seen::codes.clear();
        Seen::resets = 0;
        Seen::framesUntilFixed = 0;
    }
    void TearDown() override {
        host::dvd::InjectDriveState(host::dvd::kStateEnd);
        DVDErr::ResetForTests();
        host::dvd::Close(&mInfo);
        host::dvd::Unmount();
        std::filesystem::remove_all(mRoot);
    }
    std::filesystem::path mRoot;
    host::dvd::FileInfo mInfo;
    alignas(32) char mBuffer[32];
};

TEST_F(DVDErrTest, CheckMapsDriveStatesToCodes) {
    DVDErr::SetDVDErrHandler(Seen::Error);
    struct Case {
        int32_t state;
        int code; // -1: no handler call
    };
    const Case cases[] = {
        {host::dvd::kStateCoverOpen, 0}, {host::dvd::kStateNoDisk, 1},     {host::dvd::kStateWrongDisk, 1},
        {host::dvd::kStateRetry, 2},     {host::dvd::kStateFatalError, 3}, {host::dvd::kStateEnd, -1},
    };
    for (const Case& c : cases) {
        Seen::codes.clear();
        host::dvd::InjectDriveState(c.state);
        EXPECT_EQ(DVDErr::CheckDVD(), c.state);
        EXPECT_EQ(DVDErr::GetLastDVDState(), c.state);
        if (c.code < 0)
            EXPECT_TRUE(Seen::codes.empty());
        else
            EXPECT_EQ(Seen::codes, std::vector<int>{c.code});
    }
}

TEST_F(DVDErrTest, BlockingReadShowsTheMessageEveryPollUntilTheCoverCloses) {
    DVDErr::SetDVDErrHandler(Seen::Error);
    DVDErr::SetResetHandler(Seen::Reset);
    host::dvd::InjectDriveState(host::dvd::kStateCoverOpen);
    // Five polls see the open cover; the fifth handler call closes it, and the sixth poll is the
    // first that can end the read.
    Seen::framesUntilFixed = 5;
    EXPECT_EQ(_DVDReadPrio(&mInfo, mBuffer, 32, 0, 2), 32);
    EXPECT_EQ(std::string(mBuffer, 6), "abcdef");
    EXPECT_EQ(Seen::codes, std::vector<int>(5, DVDErr::kCoverOpen));
    EXPECT_GE(Seen::resets, 6); // every poll, the ones after the cover closed too
    EXPECT_EQ(DVDErr::GetLastDVDState(), host::dvd::kStateEnd);
}

TEST_F(DVDErrTest, RetryFailsTheReadButWaitsForTheDriveToRecover) {
    DVDErr::SetDVDErrHandler(Seen::Error);
    host::dvd::InjectDriveState(host::dvd::kStateRetry);
    Seen::framesUntilFixed = 3;
    // The failed result is held back until the fourth poll: three polls report the retry, the
    // third handler call sets the drive idle, and with a handler installed the loop waits for that
    // idle state.
    EXPECT_LT(_DVDReadPrio(&mInfo, mBuffer, 32, 0, 2), 0);
    EXPECT_EQ(Seen::codes, std::vector<int>(3, DVDErr::kRetry));
}

using DVDErrDeathTest = DVDErrTest;

TEST_F(DVDErrDeathTest, ClosingTheProgramEndsAReadTheDriveHoldsBack) {
    // In a child process: the quit request cannot be taken back.
    auto readWhileQuitting = [this] {
        DVDErr::SetDVDErrHandler(Seen::Error);
        host::dvd::InjectDriveState(host::dvd::kStateCoverOpen);
        Seen::framesUntilFixed = -1; // never fixed
        host::os::RequestQuit();
        const int result = _DVDReadPrio(&mInfo, mBuffer, 32, 0, 2);
        // Exit code 3 needs both a failed read and at least one handler call; 4 stands for a read
        // that returned without one of them.
        std::exit(result < 0 && !Seen::codes.empty() ? 3 : 4);
    };
    EXPECT_EXIT(readWhileQuitting(), testing::ExitedWithCode(3), "");
}

TEST_F(DVDErrTest, MaskedInterruptsRefuseTheRead) {
    const bool enabled = host::os::DisableInterrupts();
    testing::internal::CaptureStderr();
    EXPECT_LT(_DVDReadPrio(&mInfo, mBuffer, 32, 0, 2), 0);
    testing::internal::GetCapturedStderr();
    // Without this, later reads in the same process would be refused as well.
    host::os::RestoreInterrupts(enabled);
}

} // namespace
