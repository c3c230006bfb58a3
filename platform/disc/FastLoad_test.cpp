/*
 * Runs FastLoad's Dump, Load and SetSaveState against a disc that is a temporary host directory,
 * and judges them mostly by what they log. A test places files with Put, then calls Dump or Load
 * through Run, which mounts the directory again and returns the captured stderr. FastLoad keeps
 * its settings in static members, so SetUp and TearDown both reset them along with the disc layer.
 * Each test tries its calls with bDoDump off as well as on.
 */
#include "platform/disc/FastLoad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/dvd/DVD.h"
#include "host/os/OS.h"
#include "platform/disc/FastLoadImage.h"

namespace fs = std::filesystem;

namespace {

// Turns a fatal stop into an exception that carries the message, so that a test can compare the
// text.
[[noreturn]] void ThrowingPanic(const char*, int, const char* message) {
    throw std::runtime_error(message);
}

// Global, so that the hooks can be lambdas without captures.
int gPrepDumps = 0;

class FastLoadTest : public ::testing::Test {
protected:
    fs::path disc;

    void SetUp() override {
        host::os::SetDeterministic(true);
        host::dvd::ResetForTests();
        FastLoad::ResetForTests();
        gPrepDumps = 0;
        // mkdtemp writes the directory's real name over the six X characters, so it needs a
        // writable string, and disc can be set only after the call.
        std::string templ = (fs::temp_directory_path() / "fastload_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        disc = templ;
    }
    void TearDown() override {
        host::dvd::ResetForTests();
        FastLoad::ResetForTests();
        fs::remove_all(disc);
    }
    void Put(const char* name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a later mount looks at the file.
        std::ofstream(disc / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string Run(void (*fn)(char*), const char* name) {
        host::dvd::Mount(disc.string()); // again, so that files put since are on the disc
        // The functions take a char*, so they get a writable copy of the name.
        std::string n = name;
        testing::internal::CaptureStderr();
        fn(n.data());
        return testing::internal::GetCapturedStderr();
    }
};

// A workSize of 0 makes an image that is marked as empty although its stream is well formed.
std::vector<uint8_t> Image(uint32_t workSize, std::size_t streamBytes) {
    fastload::Record record;
    record.workBufferSize = workSize;
    fastload::ImageWriter writer(record);
    std::vector<uint8_t> stream(streamBytes, 0x5A);
    writer.Write(stream.data(), stream.size());
    return writer.Finish();
}

} // namespace

TEST_F(FastLoadTest, DumpRefusalRules) {
    FastLoad::bDoDump = true;
    // A dump wants its target on the disc already and empty: five bytes are refused by size, and a
    // missing file is refused as well.
    Put("present.bin", std::vector<uint8_t>(5, 1));
    Put("empty.bin", {});
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"missing.wld", "can't find - not dumping file missing.bin"},
        {"present.wld", "size 5 != 0 - not dumping file present.bin"},
        // An empty image file is accepted, but no development host is there to receive the image.
        {"empty.wld", "USB device not initialized correctly\n - not dumping file empty.bin"},
        {"a-name-far-too-long-for-the-record.wld", "name too long - not dumping file"},
    };
    for (const Case& c : cases) {
        std::string log = Run(FastLoad::Dump, c.name);
        EXPECT_NE(log.find(c.expected), std::string::npos) << c.name << ": " << log;
    }
    EXPECT_EQ(fs::file_size(disc / "empty.bin"), 0u);
    FastLoad::bDoDump = false;
    // With dumping off even the acceptable target produces no log at all.
    EXPECT_EQ(Run(FastLoad::Dump, "empty.wld"), "");
}

TEST_F(FastLoadTest, SaveStateLimit) {
    host::os::PanicHandler old = host::os::SetPanicHandler(ThrowingPanic);
    // One byte above the limit of 32,768, so that both sizes passed below describe memory that
    // exists.
    std::vector<char> state(32769);
    FastLoad::SetSaveState(state.data(), 32769); // ignored while dumping is off
    EXPECT_EQ(FastLoad::saveStateSize, 0);
    FastLoad::bDoDump = true;
    FastLoad::SetSaveState(state.data(), 32768);
    EXPECT_EQ(FastLoad::saveStateSize, 32768);
    EXPECT_EQ(FastLoad::saveStateBuffer, state.data());
    try {
        FastLoad::SetSaveState(state.data(), 32769);
        // Reached only if the oversized state was accepted without a panic.
        ADD_FAILURE() << "no stop";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "state too big");
    }
    host::os::SetPanicHandler(old);
}

TEST_F(FastLoadTest, LoadTakesTheNoImagePath) {
    // Each hook adds 1, so one preparation for a dump raises the counter by 2.
    FastLoad::SetPrepDumpHooks([] { ++gPrepDumps; }, [] { ++gPrepDumps; });
    Put("blank.bin", Image(0, 1000));
    Put("image.bin", Image(0x100000, 100000));
    std::vector<uint8_t> broken = Image(0x100000, 100000);
    // Changes a payload byte of the first block after its checksum was written, so the mismatch
    // returns on each read.
    broken[fastload::kDataOffset + 10] ^= 1;
    Put("broken.bin", broken);

    // Dumping off: nothing is read.
    std::string log = Run(FastLoad::Load, "image.wld");
    EXPECT_NE(log.find("FastLoad::Load()"), std::string::npos);
    EXPECT_EQ(log.find("StartLoad"), std::string::npos);
    EXPECT_EQ(gPrepDumps, 0);

    FastLoad::bDoDump = true;
    // No image file, or a header saying "no image": prepare both devices for a later dump.
    Run(FastLoad::Load, "missing.wld");
    EXPECT_EQ(gPrepDumps, 2);
    Run(FastLoad::Load, "blank.wld");
    EXPECT_EQ(gPrepDumps, 4);

    // An intact image is checked and then left: this platform loads the mission normally.
    log = Run(FastLoad::Load, "image.wld");
    EXPECT_NE(log.find("StartLoad"), std::string::npos);
    // The number logged is the length of the uncompressed stream, not the work buffer size of
    // 0x100000 in the record.
    EXPECT_NE(log.find("holds a memory image of 100000 bytes"), std::string::npos) << log;
    EXPECT_EQ(gPrepDumps, 4);

    // A damaged one is read a bounded number of times and given up.
    log = Run(FastLoad::Load, "broken.wld");
    EXPECT_NE(log.find("giving up"), std::string::npos) << log;
    EXPECT_NE(log.find("loading the mission normally"), std::string::npos);
}
