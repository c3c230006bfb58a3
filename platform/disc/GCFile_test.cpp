/*
 * Tests GCFile on real files in a temporary host directory that is mounted as the disc. The
 * fixture writes a file and mounts the directory again, the test opens it by path, and the
 * contents read are compared with the bytes written. Asynchronous reads complete only when
 * host::os::PollInterrupts runs, so a test can look at the file between request and completion.
 * Done records what the completion callback was given.
 */
#include "platform/disc/GCFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/dvd/DVD.h"
#include "host/os/OS.h"

namespace {

class GCFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        mRoot = std::filesystem::temp_directory_path() / ("kedo-gcfile-" + std::to_string(::getpid()));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        ASSERT_TRUE(host::dvd::Mount(mRoot.string()));
    }
    void TearDown() override {
        // DriveErrorsAreReported leaves an injected state behind, which would otherwise reach the
        // next test.
        host::dvd::InjectDriveState(host::dvd::kStateEnd);
        host::dvd::Unmount();
        std::filesystem::remove_all(mRoot);
    }
    // Writes a disc file and mounts the disc again so that it is numbered.
    void Put(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(mRoot / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(host::dvd::Mount(mRoot.string()));
    }
    static std::vector<uint8_t> Counting(int n) {
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        // i * 7 alone repeats every 256 bytes; adding i / 256 makes the pages differ. Byte 0 is 0
        // and byte 4096 is 16, so data from the wrong window shows up.
        for (int i = 0; i < n; ++i) bytes[size_t(i)] = uint8_t(i * 7 + i / 256);
        return bytes;
    }
    std::filesystem::path mRoot;
};

// bytes starts at -100, a value no test expects, so a callback that never ran cannot pass for a
// result of 0 or -1. Wait gives up after 100 polls, so a lost completion fails the test instead of
// hanging it.
struct Done {
    int calls = 0;
    int bytes = -100;
    static void Callback(int bytes, void* user) {
        auto* d = static_cast<Done*>(user);
        ++d->calls;
        d->bytes = bytes;
    }
    void Wait() {
        for (int i = 0; i < 100 && calls == 0; ++i) host::os::PollInterrupts();
    }
};

TEST_F(GCFileTest, MissingFileGivesNull) {
    EXPECT_EQ(GCFile::Open("/absent.bin"), nullptr);
    EXPECT_EQ(GCFile::Open(nullptr), nullptr);
}

TEST_F(GCFileTest, ElementsAreLittleEndianValues) {
    Put("le.bin", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
    GCFile* file = GCFile::Open("/le.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetLength(), 7);
    uint32_t word = 0;
    EXPECT_EQ(file->Read(&word, 4, 1), 4);
    EXPECT_EQ(word, 0x04030201u);
    uint16_t half = 0;
    EXPECT_EQ(file->Read(&half, 2, 1), 2);
    EXPECT_EQ(half, 0x0605);
    uint8_t byte = 0;
    // The refused size does not move the position: the next read still gets the seventh byte.
    EXPECT_EQ(file->Read(&byte, 3, 1), 0); // only 1, 2 and 4
    EXPECT_EQ(file->Read(&byte, 1, 1), 1);
    EXPECT_EQ(byte, 0x07);
    EXPECT_EQ(file->Read(&byte, 1, 1), 0); // end of file
    file->Release();
}

// Six bytes fill one 4-byte element and half of the next. The third word keeps its marker, which
// shows that nothing is written beyond the bytes counted.
TEST_F(GCFileTest, ShortLastElementCountsItsBytes) {
    Put("six.bin", {1, 2, 3, 4, 5, 6});
    GCFile* file = GCFile::Open("/six.bin");
    ASSERT_NE(file, nullptr);
    uint32_t words[3] = {0, 0, 0xFFFFFFFFu};
    EXPECT_EQ(file->Read(words, 4, 3), 6);
    EXPECT_EQ(words[0], 0x04030201u);
    // The two bytes read are the low bytes of the value; the rest is left alone.
    EXPECT_EQ(words[1] & 0xFFFFu, 0x0605u);
    EXPECT_EQ(words[2], 0xFFFFFFFFu);
    file->Release();
}

TEST_F(GCFileTest, ReadsAcrossWindowBoundaries) {
    const std::vector<uint8_t> bytes = Counting(10000);
    Put("big.bin", bytes);
    GCFile* file = GCFile::Open("/big.bin");
    ASSERT_NE(file, nullptr);
    // The first window ends at 4096, so two of the eight bytes come from it and six from the next.
    EXPECT_EQ(file->SeekSet(4094), 4094);
    uint8_t out[8] = {};
    EXPECT_EQ(file->Read(out, 1, 8), 8);
    EXPECT_EQ(std::memcmp(out, bytes.data() + 4094, 8), 0);
    // All of it, in 4-byte elements.
    file->SeekSet(0);
    std::vector<uint8_t> all(10000);
    // Passes through three windows; the last starts at 8192 and holds only 1,808 bytes.
    EXPECT_EQ(file->Read(all.data(), 4, 2500), 10000);
    EXPECT_EQ(all, bytes);
    EXPECT_EQ(file->SeekSet(20000), 10000);
    EXPECT_EQ(file->SeekSet(-5), 0);
    file->Release();
}

TEST_F(GCFileTest, AsyncReadReportsOnlyTheBytesLeft) {
    const std::vector<uint8_t> bytes = Counting(150);
    Put("async.bin", bytes);
    GCFile* file = GCFile::Open("/async.bin");
    ASSERT_NE(file, nullptr);
    file->SeekSet(100);
    alignas(32) uint8_t dest[128];
    std::memset(dest, 0xEE, sizeof(dest));
    Done done;
    // 50 bytes are left from position 100, and they are moved as two 32-byte blocks. The callback
    // reports 50, while the position goes on by 64, past the file's length of 150.
    file->ReadAsync(dest, 100, Done::Callback, &done);
    EXPECT_EQ(file->GetPosition(), 164); // 64 bytes transferred
    EXPECT_EQ(done.calls, 0);
    done.Wait();
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.bytes, 50);
    EXPECT_EQ(std::memcmp(dest, bytes.data() + 100, 50), 0);
    EXPECT_EQ(dest[64], 0xEE); // nothing past the transfer
    EXPECT_FALSE(file->IsBusy());

    // At the end of the file: 0 at once.
    Done atEnd;
    // The position of 164 is first brought back to 150, which leaves nothing to request, so the
    // callback runs inside this call.
    file->ReadAsync(dest, 32, Done::Callback, &atEnd);
    EXPECT_EQ(atEnd.calls, 1);
    EXPECT_EQ(atEnd.bytes, 0);

    // Position rounded up to 4; a whole read away from the end reports what was asked.
    file->SeekSet(1);
    Done middle;
    file->ReadAsync(dest, 64, Done::Callback, &middle);
    middle.Wait();
    EXPECT_EQ(middle.bytes, 64);
    EXPECT_EQ(std::memcmp(dest, bytes.data() + 4, 64), 0);

    // A request the drive refuses (not whole blocks) reports -1 at once.
    file->SeekSet(0);
    Done refused;
    testing::internal::CaptureStderr();
    // 33 bytes end before the end of the file, so the length is passed on without rounding and is
    // no multiple of 32.
    file->ReadAsync(dest, 33, Done::Callback, &refused);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused.calls, 1);
    EXPECT_EQ(refused.bytes, -1);
    file->Release();
}

TEST_F(GCFileTest, FileReleasedDuringAsyncReadDiesInTheCallback) {
    Put("gone.bin", Counting(64));
    GCFile* file = GCFile::Open("/gone.bin");
    ASSERT_NE(file, nullptr);
    alignas(32) uint8_t dest[64];
    Done done;
    file->ReadAsync(dest, 64, Done::Callback, &done);
    // One reference is the owner's and one is held for the read.
    EXPECT_EQ(file->GetRefCount(), 2);
    EXPECT_EQ(file->Release(), 1); // the owner lets go; the read keeps it alive
    // done and dest must outlive these polls, since the transfer still writes to dest after the
    // owner has let go.
    for (int i = 0; i < 10; ++i) host::os::PollInterrupts();
    EXPECT_EQ(done.calls, 0); // destroyed in the completion; its callback never runs
}

TEST_F(GCFileTest, DriveErrorsAreReported) {
    Put("e.bin", {1});
    struct Case {
        int32_t state;
        bool error;
    };
    const Case cases[] = {
        {host::dvd::kStateEnd, false},       {host::dvd::kStateCoverOpen, true},
        {host::dvd::kStateNoDisk, true},     {host::dvd::kStateWrongDisk, true},
        {host::dvd::kStateFatalError, true}, {host::dvd::kStateRetry, false},
    };
    for (const Case& c : cases) {
        // IsError is static and reads the drive's state, so no file needs to be open.
        host::dvd::InjectDriveState(c.state);
        EXPECT_EQ(GCFile::IsError(), c.error) << c.state;
    }
}

} // namespace
