/*
 * Runs the journal and the value stream over in-memory streams and compares the bytes, the
 * checksum and the values handed back. The byte vectors belong to the tests, so a recording can be
 * read after its stream is deleted and then played back through a new one. The module keeps its
 * state in globals, so the fixture clears it around each test. A sync mismatch ends in a panic,
 * which the fixture's handler turns into an exception the tests can catch.
 */
#include "engine/core/KedoJournal.h"

#include "engine/core/KedoJournalTestStream.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// CRC-32/BZIP2 bit by bit, straight from its definition (polynomial 0x04C11DB7, MSB first,
// initial and final XOR 0xFFFFFFFF).
uint32_t ReferenceCrc(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= uint32_t(b) << 24;
        // Each step shifts one bit out at the top and, if it was 1, folds the polynomial in.
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return ~crc;
}

struct PanicSeen {
    std::string file;
    int line;
    std::string message;
};

// The caller of the panic is declared not to return, so the handler leaves by throwing. The value
// stream stays open after that, until TearDown closes it.
void ThrowingPanic(const char* file, int line, const char* message) {
    throw PanicSeen{file, line, message};
}

class JournalTest : public testing::Test {
protected:
    void SetUp() override {
        CloseRecording();
        KedoValue::SetCheckSum(0);
        previousPanic = host::os::SetPanicHandler(ThrowingPanic);
    }
    // Closing the streams leaves the level as it was, so the null SetStream puts it back to 0. The
    // prediction flag must be reset because a test may have pointed it at a local variable that is
    // now gone.
    void TearDown() override {
        CloseRecording();
        KedoValue::SetStream(nullptr, false, 0);
        KedoValue::SetPredictionFlag(nullptr);
        KedoValue::SetCheckSum(0);
        host::os::SetPanicHandler(previousPanic);
    }
    host::os::PanicHandler previousPanic = nullptr;
};

TEST_F(JournalTest, WithoutStreamValuesPassUnchanged) {
    int value = 42;
    KedoJournal::Record(value);
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(KedoJournal::NotPlaying());
    uint8_t block[3] = {1, 2, 3};
    KedoJournal::Record(block, 3);
    EXPECT_EQ(block[2], 3);
}

TEST_F(JournalTest, RecordsThenPlaysBackInputs) {
    std::vector<uint8_t> bytes;
    // The journal takes ownership of the stream, so the test does not delete it.
    KedoJournal::SetStream(new MemoryJournalStream(&bytes), true);
    EXPECT_TRUE(KedoJournal::NotPlaying());
    int a = 7, b = -2;
    uint8_t pad[5] = {9, 8, 7, 6, 5};
    KedoJournal::Record(a);
    KedoJournal::Record(pad, 5);
    KedoJournal::Record(b);
    CloseRecording();

    // The recording is bare data with no type or length marks: 4 + 5 + 4 = 13 bytes. Playback must
    // therefore ask for the same sizes in the same order.
    std::vector<uint8_t> expected = BigEndian({7});
    expected.insert(expected.end(), pad, pad + 5);
    for (uint8_t x : BigEndian({0xFFFFFFFEu})) expected.push_back(x);
    EXPECT_EQ(bytes, expected);

    KedoJournal::SetStream(new MemoryJournalStream(&bytes), false);
    EXPECT_FALSE(KedoJournal::NotPlaying());
    int liveA = 100, liveB = 200;
    uint8_t livePad[5] = {};
    KedoJournal::Record(liveA);
    KedoJournal::Record(livePad, 5);
    KedoJournal::Record(liveB);
    EXPECT_EQ(liveA, 7);
    EXPECT_EQ(std::memcmp(livePad, pad, 5), 0);
    EXPECT_EQ(liveB, -2);

    // Past the end of the recording the journal closes and the live value stands.
    int liveC = 300;
    // All 13 bytes are used up, so this read fails, and the same call closes the journal.
    KedoJournal::Record(liveC);
    EXPECT_EQ(liveC, 300);
    EXPECT_TRUE(KedoJournal::NotPlaying());
}

TEST_F(JournalTest, BlockCutShortByEndOfRecordingKeepsLiveBlock) {
    std::vector<uint8_t> bytes = {1, 2};
    bool deleted = false;
    KedoJournal::SetStream(new MemoryJournalStream(&bytes, &deleted), false);
    uint8_t block[4] = {5, 6, 7, 8};
    // Four bytes are asked for and two remain. The journal reads into a side buffer and copies to
    // the block after a good read.
    KedoJournal::Record(block, 4);
    EXPECT_EQ(block[0], 5);
    EXPECT_EQ(block[3], 8);
    EXPECT_TRUE(deleted);
}

TEST_F(JournalTest, ChecksumFoldsBigEndianBytes) {
    KedoValue::Record(7, KedoValue::kTurn);
    KedoValue::Record(7, KedoValue::kTurn);
    // Two folds of four bytes must equal one CRC over all eight, so the running checksum serves as
    // the seed of the next fold.
    EXPECT_EQ(uint32_t(KedoValue::GetCheckSum()), ReferenceCrc({0, 0, 0, 7, 0, 0, 0, 7}));

    KedoValue::SetCheckSum(0);
    KedoValue::Record(1.0f, KedoValue::kTurnExtra);
    EXPECT_EQ(uint32_t(KedoValue::GetCheckSum()), ReferenceCrc({0x3F, 0x80, 0x00, 0x00}));

    // The checksum carries on from a value set between turns.
    KedoValue::SetCheckSum(0x12345678);
    const uint32_t before = uint32_t(KedoValue::GetCheckSum());
    // kNever keeps a value from the stream, not from the checksum; kUnchecked is the type that
    // skips the fold.
    KedoValue::Record(7, KedoValue::kNever);
    EXPECT_NE(uint32_t(KedoValue::GetCheckSum()), before);
}

TEST_F(JournalTest, UncheckedValuesLeaveChecksum) {
    KedoValue::SetCheckSum(99);
    KedoValue::Record(7, KedoValue::kUnchecked);
    KedoValue::Record(2.5f, KedoValue::kUnchecked);
    EXPECT_EQ(KedoValue::GetCheckSum(), 99);
}

TEST_F(JournalTest, ValueStreamTakesTypesUpToLevel) {
    std::vector<uint8_t> bytes;
    KedoValue::SetStream(new MemoryJournalStream(&bytes), true, 2);
    // Type 0 is within level 2, so it takes a rule of its own to keep this value out.
    KedoValue::Record(1, KedoValue::kNever);
    KedoValue::Record(2, KedoValue::kTurn);
    KedoValue::Record(3, KedoValue::kTurnExtra);
    KedoValue::Record(4, KedoValue::kUnchecked); // above the level
    KedoValue::Record(0.5f, KedoValue::kTurn);
    KedoValue::DisableIO();
    KedoValue::Record(5, KedoValue::kTurn);
    KedoValue::EnableIO();
    std::vector<uint8_t> expected = BigEndian({2, 3, 0x3F000000u});
    EXPECT_EQ(bytes, expected);
}

TEST_F(JournalTest, PredictionPassStreamsOnlyUnchecked) {
    bool predicting = true;
    KedoValue::SetPredictionFlag(&predicting);
    std::vector<uint8_t> bytes;
    KedoValue::SetStream(new MemoryJournalStream(&bytes), true, 3);
    // The count runs on across tests, so the check below uses the difference.
    const uint32_t counted = KedoValue::GetValueCount();
    KedoValue::Record(1, KedoValue::kTurn);
    KedoValue::Record(2, KedoValue::kTurnExtra);
    KedoValue::Record(3, KedoValue::kUnchecked);
    EXPECT_EQ(bytes, BigEndian({3}));
    EXPECT_EQ(KedoValue::GetValueCount(), counted + 1);
    // The recorder holds a pointer to the flag and reads it at each value, so the change takes
    // effect at once.
    predicting = false;
    KedoValue::Record(4, KedoValue::kTurn);
    EXPECT_EQ(bytes, BigEndian({3, 4}));
}

TEST_F(JournalTest, PlaybackMismatchStopsOutOfSync) {
    std::vector<uint8_t> bytes = BigEndian({5, 6});
    KedoValue::SetStream(new MemoryJournalStream(&bytes), false, 3);
    KedoValue::Record(5, KedoValue::kTurn);
    try {
        // Unchecked values stay out of the checksum but are still compared: 6 was recorded, 7 is
        // live.
        KedoValue::Record(7, KedoValue::kUnchecked);
        FAIL() << "no stop";
    } catch (const PanicSeen& seen) {
        EXPECT_EQ(seen.file, "KedoRecord");
        EXPECT_EQ(seen.line, 249);
        EXPECT_EQ(seen.message, "Journal out of sync");
    }
}

TEST_F(JournalTest, FloatPlaybackComparesAsFloat) {
    std::vector<uint8_t> bytes = BigEndian({0x80000000u, 0x3F800000u}); // -0.0, 1.0
    KedoValue::SetStream(new MemoryJournalStream(&bytes), false, 3);
    // The bit patterns differ, so comparing bits would stop here.
    KedoValue::Record(0.0f, KedoValue::kTurn); // equal as floats
    EXPECT_THROW(KedoValue::Record(1.5f, KedoValue::kTurn), PanicSeen);
}

TEST_F(JournalTest, ComparisonCanBeSuspended) {
    std::vector<uint8_t> bytes = BigEndian({5, 6});
    KedoValue::SetStream(new MemoryJournalStream(&bytes), false, 3);
    KedoValue::DisableCompare();
    // The recorded 5 is still consumed while comparison is off, which keeps the stream in step:
    // the next value meets the 6.
    EXPECT_NO_THROW(KedoValue::Record(1, KedoValue::kTurn));
    KedoValue::EnableCompare();
    EXPECT_THROW(KedoValue::Record(1, KedoValue::kTurn), PanicSeen);
}

TEST_F(JournalTest, EndOfValueRecordingClosesStreamWithoutStop) {
    std::vector<uint8_t> bytes = BigEndian({5});
    bool deleted = false;
    KedoValue::SetStream(new MemoryJournalStream(&bytes, &deleted), false, 3);
    KedoValue::Record(5, KedoValue::kTurn);
    EXPECT_FALSE(deleted);
    // Reading exactly to the end left the stream good. This read runs past it, so there is nothing
    // to compare 123 with and the stream is deleted.
    EXPECT_NO_THROW(KedoValue::Record(123, KedoValue::kTurn));
    EXPECT_TRUE(deleted);
    EXPECT_NO_THROW(KedoValue::Record(456, KedoValue::kTurn));
}

TEST_F(JournalTest, RecordedInputsAreUncheckedValues) {
    std::vector<uint8_t> bytes;
    KedoValue::SetStream(new MemoryJournalStream(&bytes), true, 3);
    KedoValue::SetCheckSum(11);
    int reading = 1234;
    // No journal is open, yet the reading still goes on to the value stream, whose level of 3 lets
    // unchecked values in.
    KedoJournal::Record(reading);
    EXPECT_EQ(bytes, BigEndian({1234}));
    EXPECT_EQ(KedoValue::GetCheckSum(), 11);
}

TEST_F(JournalTest, ClosingAndImageHooksDeleteStreams) {
    std::vector<uint8_t> a, b;
    bool journalGone = false, valuesGone = false;
    KedoJournal::SetStream(new MemoryJournalStream(&a, &journalGone), true);
    KedoValue::SetStream(new MemoryJournalStream(&b, &valuesGone), true, 3);
    KedoRecord_PreDump();
    EXPECT_TRUE(journalGone);
    EXPECT_TRUE(valuesGone);
    EXPECT_TRUE(KedoJournal::NotPlaying());

    journalGone = valuesGone = false;
    // This time the journal plays back while the values record, so closing is seen to work in
    // either mode.
    KedoJournal::SetStream(new MemoryJournalStream(&a, &journalGone), false);
    KedoValue::SetStream(new MemoryJournalStream(&b, &valuesGone), true, 3);
    KedoRecord_PrepLoad();
    EXPECT_TRUE(journalGone);
    EXPECT_TRUE(valuesGone);
}

} // namespace
