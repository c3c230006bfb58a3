/*
 * Tests KedoFile, which keeps a whole file in memory and reads it through a moving cursor, and the
 * SplitPath helper. The opening tests go from Put through Mount and AddPath to a lookup, so they
 * cover how a name becomes a file on the disc. The reading, line, token and scanning tests skip
 * the disc: Buffer loads a string straight into a KedoFile, and many of them check the cursor as
 * well as the result, since the next read starts where the last one stopped. Search paths and the
 * read hook are static and shared by all file objects, so a test that installs a hook puts the
 * previous one back. Complaints go to stderr, which tests capture to check the wording.
 */
#include "engine/core/KedoFile.h"

#include "engine/core/KedoDiscFixture_test.h"
#include "host/dvd/DVD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

namespace {

// A file over bytes in memory.
class Buffer {
public:
    // The length is passed explicitly, so zero bytes inside the string are loaded as data instead
    // of ending it.
    explicit Buffer(const std::string& bytes) {
        EXPECT_TRUE(file.LoadBytesForTests(bytes.data(), int32_t(bytes.size())));
    }
    // A null name opens nothing; the member is built before the constructor body runs, which then
    // gives it its bytes.
    KedoFile file{nullptr, "r"};
};

// Gives Vscanf the variable arguments it needs. The compiler does not check them against the
// format, so each must be a pointer of exactly the type its conversion writes. The result is the
// number of values assigned, or -1 when the data ends before any conversion completes. A const
// file is enough even though scanning moves its cursor.
int Scan(const KedoFile& file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = file.Vscanf(format, args);
    va_end(args);
    return n;
}

// Returns what the action wrote to stderr. The action is a plain function pointer, so a lambda
// passed here cannot capture anything; whatever object it works on has to travel through context.
std::string Stderr(void (*action)(const void*), const void* context) {
    testing::internal::CaptureStderr();
    action(context);
    return testing::internal::GetCapturedStderr();
}

// ---- Finding and opening files ----------------------------------------------------------------

using FileOpenTest = DiscTest;

// A bare name is looked for in the registered directories in the order they were added, without
// regard to case. Both directories hold the same name, so only that order can decide which
// contents come back.
TEST_F(FileOpenTest, FirstRegisteredDirectoryWinsBareName) {
    Put("first/x.cfg", "first");
    Put("second/X.CFG", "second");
    Mount();
    KedoFile::AddPath("first", false);
    KedoFile::AddPath("second", false);
    KedoFile a("X.CFG", "r");
    ASSERT_GE(a.GetEntry(), 0);
    EXPECT_EQ(Contents(a), "first");

    // Registering the same two directories the other way round turns the result round too, which
    // shows that neither the disc order nor the directory names decide it.
    KedoFile::ClearPaths();
    KedoFile::AddPath("second", false);
    KedoFile::AddPath("first", false);
    KedoFile b("x.cfg", "rb");
    EXPECT_EQ(Contents(b), "second");
}

// A recursive registration goes down into a/deep before it reaches b, so of the two files named
// one.txt the deeper one wins. The dot rule applies to folders alone: .svn is not entered, while
// the file .dotfile can still be found.
TEST_F(FileOpenTest, RecursiveWalkIsDepthFirstAndSkipsDotFolders) {
    Put("data/a/deep/one.txt", "deep");
    Put("data/b/one.txt", "b");
    Put("data/.svn/hidden.txt", "hidden");
    Put("data/.dotfile", "dot");
    Put("data/top.txt", "top");
    Mount();
    KedoFile::AddPath("data", true);
    EXPECT_EQ(Contents(KedoFile("one.txt", "r")), "deep"); // met first in the depth-first walk
    EXPECT_EQ(Contents(KedoFile("TOP.TXT", "r")), "top");
    EXPECT_EQ(Contents(KedoFile(".dotfile", "r")), "dot");
    EXPECT_EQ(KedoFile::FindCookie("hidden.txt"), -1);
}

// Without the recursive flag only files directly in the directory are registered. FindCookie
// reports a name it cannot find as -1, and a found one as zero or more.
TEST_F(FileOpenTest, FlatRegistrationSkipsSubfolders) {
    Put("data/sub/inner.txt", "inner");
    Put("data/outer.txt", "outer");
    Mount();
    KedoFile::AddPath("data", false);
    EXPECT_GE(KedoFile::FindCookie("outer.txt"), 0);
    EXPECT_EQ(KedoFile::FindCookie("inner.txt"), -1);
}

TEST_F(FileOpenTest, AddPathTakesBackslashesAndReportsMissing) {
    Put("data/sky/a.sky", "sky");
    Mount();
    KedoFile::AddPath("data\\sky", false);
    EXPECT_GE(KedoFile::FindCookie("a.sky"), 0);
    // The path is given with a backslash but appears in the message with a slash, so it is
    // converted before the lookup that fails.
    const std::string said = Stderr([](const void*) { KedoFile::AddPath("no\\such", true); }, nullptr);
    EXPECT_EQ(said, "Cannot add path \"no/such\"\n");
}

TEST_F(FileOpenTest, MeshNameTriesConvertedFileFirst) {
    Put("meshes/ship.GCM", "converted");
    Put("meshes/Ship.MSH", "original");
    Put("meshes/only.msh", "only original");
    Mount();
    KedoFile::AddPath("meshes", false);
    // Asking for a .msh name gives the .gcm file of the same base name when there is one, whatever
    // the case of either. The requested file is opened only when there is no converted one, as
    // with only.msh below.
    EXPECT_EQ(Contents(KedoFile("Ship.MSH", "r")), "converted");
    EXPECT_EQ(Contents(KedoFile("only.msh", "r")), "only original");
    // The same replacement applies to a name that carries its directory, not just to one found
    // through the search paths.
    EXPECT_EQ(Contents(KedoFile("meshes/Ship.msh", "r")), "converted");
}

// A name with a directory part is looked up on the disc directly, and only a bare name goes
// through the registered directories. The two files called a.sky have different contents to show
// which route was taken.
TEST_F(FileOpenTest, DiscPathNeverConsultsSearchPaths) {
    Put("data/sky/a.sky", "on the path");
    Put("other/a.sky", "registered");
    Mount();
    KedoFile::AddPath("other", false);
    EXPECT_EQ(Contents(KedoFile("data\\sky\\a.sky", "r")), "on the path");
    EXPECT_EQ(Contents(KedoFile("a.sky", "r")), "registered");
    // A path whose file is missing does not fall back to its bare name.
    EXPECT_LT(KedoFile("nowhere/a.sky", "r").GetEntry(), 0);
}

TEST_F(FileOpenTest, MissingWriteModeAndClearedPathsDoNotOpen) {
    Put("data/x.txt", "x");
    Mount();
    KedoFile::AddPath("data", false);
    EXPECT_LT(KedoFile("missing.txt", "r").GetEntry(), 0);
    // Modes that ask for writing are refused even though the file exists; a refused open shows up
    // as a negative entry.
    EXPECT_LT(KedoFile("x.txt", "w").GetEntry(), 0);
    EXPECT_LT(KedoFile("x.txt", "rw+").GetEntry(), 0);
    EXPECT_LT(KedoFile(nullptr, "r").GetEntry(), 0);
    // Opening the same name for reading succeeds, so the two refusals above came from the mode and
    // not from the lookup.
    EXPECT_GE(KedoFile("x.txt", "r").GetEntry(), 0);
    // Clearing the paths takes away the only way to reach a bare name, so a file that opened a
    // moment ago is no longer found.
    KedoFile::ClearPaths();
    EXPECT_LT(KedoFile("x.txt", "r").GetEntry(), 0);
    EXPECT_EQ(KedoFile::FindCookie("x.txt"), -1);
}

TEST_F(FileOpenTest, ReadsWholeFilesOfAnySize) {
    std::string big(70000, '\0');
    // The first term alone repeats every 256 bytes, so the second shifts each such stretch by one:
    // byte 0 is 0 and byte 256 is 1. A piece read into the neighbouring stretch would therefore
    // show up in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + (i >> 8));
    Put("big.bin", big);
    Put("odd.bin", std::string(33, 'q'));
    Put("empty.bin", "");
    Mount();
    // The leading slash makes these disc paths, so no directory has to be registered. The sizes
    // cover a large file, one that is a single byte over 32, and an empty one, which must still
    // open with a valid entry.
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"/big.bin", big},
                                      {"/odd.bin", std::string(33, 'q')},
                                      {"/empty.bin", ""}}) {
        KedoFile file(name, "r");
        ASSERT_GE(file.GetEntry(), 0) << name;
        EXPECT_EQ(file.Size(), int(bytes.size()));
        EXPECT_EQ(Contents(file), bytes) << name;
        // Contents has read everything, so the next byte is the end mark, for the empty file as
        // well.
        EXPECT_EQ(file.Getc(), -1);
    }
}

TEST_F(FileOpenTest, WholeReadsIntoAKeptBlockFindAndReadAsOpening) {
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + (i >> 8));
    Put("meshes/ship.gcm", "converted");
    Put("big.bin", big);
    Put("odd.bin", std::string(33, 'q'));
    Put("empty.bin", "");
    Mount();
    KedoFile::AddPath("meshes", false);
    // One block is passed to every call below, so each read finds the memory left by the one
    // before it.
    KedoFile::Block block;
    // Small, then large, then small again: the block grows once and is read into again.
    const struct {
        const char* name;
        std::string bytes;
        // Expected capacity after the read. It is the size rounded up to a multiple of 32, so 33
        // gives 64 and 70000 gives 70016, and it stays at 70016 for the smaller files that follow
        // because the block does not shrink.
        int32_t capacity;
    } cases[] = {{"/odd.bin", std::string(33, 'q'), 64},
                 {"/big.bin", big, 70016},
                 {"ship.msh", "converted", 70016},
                 {"/empty.bin", "", 70016}};
    for (const auto& c : cases) {
        // The result is the exact file size, not the rounded one. Bytes past it may be left from
        // an earlier file, so callers must go by the result and not by the capacity.
        ASSERT_EQ(KedoFile::ReadWhole(c.name, block), int32_t(c.bytes.size())) << c.name;
        EXPECT_EQ(block.capacity, c.capacity) << c.name;
        // The block has to begin on a 32-byte boundary, the same alignment the read hook test
        // expects of an opened file's buffer.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.bytes) % 32, 0u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.bytes), c.bytes.size()), c.bytes) << c.name;
    }
    EXPECT_EQ(KedoFile::ReadWhole("missing.bin", block), -1);
    EXPECT_EQ(KedoFile::ReadWhole(nullptr, block), -1);
    // This hook reads nothing and claims 5 bytes, which is fewer than the 33 the file has.
    // ReadWhole must turn that into a failure and not hand back a partly filled block.
    auto previous =
        KedoFile::SetReadHook([](host::dvd::FileInfo*, void*, int32_t, int32_t, int32_t) { return 5; });
    testing::internal::CaptureStderr();
    const int32_t shortRead = KedoFile::ReadWhole("/odd.bin", block);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "KedoFile: short read of \"/odd.bin\" (5 of 33 bytes)\n");
    EXPECT_EQ(shortRead, -1);
    // The hook outlives the test, so leaving it in place would make later reads in the same
    // process fail.
    KedoFile::SetReadHook(previous);
}

// A failed read and a closed file are different states. The entry is -1 after the failure, yet the
// object still answers Size from the buffer it set aside; only CloseFile lets that go.
TEST_F(FileOpenTest, FailedReadKeepsBufferUntilClosed) {
    Put("x.bin", "abc");
    Mount();
    auto previous =
        KedoFile::SetReadHook([](host::dvd::FileInfo*, void*, int32_t, int32_t, int32_t) { return -1; });
    KedoFile file("/x.bin", "r");
    // Opening reads the file at once, so the hook is needed only while the constructor runs.
    KedoFile::SetReadHook(previous);
    EXPECT_EQ(file.GetEntry(), -1);
    EXPECT_EQ(file.Size(), 3); // the data buffer is still held
    file.CloseFile();
    // With the buffer gone, Size has nothing to answer from and prints its complaint. The file
    // travels as the context pointer because the lambda cannot capture it.
    EXPECT_EQ(Stderr([](const void* f) { static_cast<const KedoFile*>(f)->Size(); }, &file),
              "KedoFile::Size not supported on this platform!\n");
}

TEST_F(FileOpenTest, ReadHookGetsAlignedWholeBlocks) {
    Put("x.bin", std::string(40, 'z'));
    Mount();
    // Static variables, because a lambda without captures can still write to them.
    static int32_t seenLength, seenOffset, seenPriority;
    static uintptr_t seenAddress;
    auto previous = KedoFile::SetReadHook(
        [](host::dvd::FileInfo* info, void* buffer, int32_t length, int32_t offset, int32_t priority) {
            seenLength = length;
            seenOffset = offset;
            seenPriority = priority;
            seenAddress = reinterpret_cast<uintptr_t>(buffer);
            // Passing the request on to the real read lets the open succeed, so the values
            // recorded belong to a normal read.
            return int(host::dvd::ReadPrio(info, buffer, length, offset, priority));
        });
    KedoFile file("/x.bin", "r");
    KedoFile::SetReadHook(previous);
    EXPECT_GE(file.GetEntry(), 0);
    // The 40 bytes of the file are asked for as two whole blocks of 32, so the buffer must have
    // room for the rounded length and not just for the file size.
    EXPECT_EQ(seenLength, 64);
    EXPECT_EQ(seenOffset, 0);
    EXPECT_EQ(seenPriority, 2);
    EXPECT_EQ(seenAddress % 32, 0u);
}

// A header read takes one 32-byte block from the start of the file through the read hook, and
// refuses what the file cannot give.
TEST_F(FileOpenTest, ReadHeadTakesOneBlockFromTheStart) {
    std::string big(70000, 'b');
    // The first 32 bytes run upwards from 'A' and none of them is 'b', which fills the rest. A
    // read from the wrong offset cannot match them.
    for (std::size_t i = 0; i < 32; ++i) big[i] = char('A' + i);
    Put("big.bin", big);
    Put("short.bin", "tiny");
    Put("ship.gcm", "converted mesh");
    Mount();
    // Registers the root of the disc, so the bare names below can be found there.
    KedoFile::AddPath("", false);
    static int32_t seenLength, reads;
    // Static variables keep their values if the test is run again in the same process, so they are
    // cleared before counting.
    seenLength = reads = 0;
    auto previous = KedoFile::SetReadHook(
        [](host::dvd::FileInfo* info, void* buffer, int32_t length, int32_t offset, int32_t priority) {
            seenLength = length;
            ++reads;
            return int(host::dvd::ReadPrio(info, buffer, length, offset, priority));
        });
    char head[33] = {};
    EXPECT_TRUE(KedoFile::ReadHead("/big.bin", head, 32));
    EXPECT_EQ(std::string(head, 32), big.substr(0, 32));
    // One block is requested from a file of 70000 bytes, so looking at a header does not load the
    // whole file.
    EXPECT_EQ(seenLength, 32);
    EXPECT_TRUE(KedoFile::ReadHead("ship.msh", head, 9)); // the converted file, as OpenFile finds it
    EXPECT_EQ(std::string(head, 9), "converted");
    EXPECT_TRUE(KedoFile::ReadHead("short.bin", head, 4));
    EXPECT_EQ(std::string(head, 4), "tiny");
    EXPECT_EQ(reads, 3);
    EXPECT_FALSE(KedoFile::ReadHead("short.bin", head, 5)); // shorter than asked
    EXPECT_FALSE(KedoFile::ReadHead("/big.bin", head, 33)); // more than one block
    EXPECT_FALSE(KedoFile::ReadHead("missing.bin", head, 4));
    EXPECT_FALSE(KedoFile::ReadHead(nullptr, head, 4));
    // The count has not moved from 3: a request that is too long, a missing file and a null name
    // are all turned down before any read is made.
    EXPECT_EQ(reads, 3);
    // The hook this call replaces is the counting one and is not kept. The variable previous still
    // holds the one from before the test, which is what gets restored.
    KedoFile::SetReadHook([](host::dvd::FileInfo*, void*, int32_t, int32_t, int32_t) { return -1; });
    EXPECT_FALSE(KedoFile::ReadHead("/big.bin", head, 32)); // a failed read
    KedoFile::SetReadHook(previous);
}

TEST_F(FileOpenTest, DataIsTheWholeFileInPlaceUntilClosed) {
    // The zero byte in the middle and the explicit length show that the data is measured by Size
    // and not by a terminator.
    Put("a.bin", std::string("x\0y", 3));
    Put("b.bin", "second");
    Mount();
    KedoFile file("/a.bin", "r");
    ASSERT_NE(file.GetData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), size_t(file.Size())),
              std::string("x\0y", 3));
    // Reading moves the cursor, not the data.
    file.Getc();
    EXPECT_EQ(file.GetData()[0], 'x');
    // Opening another file replaces the data, so GetData is called again here; a pointer kept from
    // the first file must not be used after this.
    file.OpenFile("/b.bin", "r");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), size_t(file.Size())), "second");
    file.CloseFile();
    // A closed file gives a null pointer, as does the file that was never found below. Callers
    // have to test for it before reading.
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(KedoFile("/missing.bin", "r").GetData(), nullptr);
}

TEST_F(FileOpenTest, ReopeningReplacesTheData) {
    Put("a.txt", "first");
    Put("b.txt", "second");
    Mount();
    KedoFile file("/a.txt", "r");
    // There is no CloseFile between the two opens: OpenFile itself drops what the object held.
    file.OpenFile("/b.txt", "r");
    EXPECT_EQ(Contents(file), "second");
}

// ---- Binary reads -------------------------------------------------------------------------------

TEST(FileRead, SwapRules) {
    // One case for any of the three readers, chosen through a member pointer. The result counts
    // whole items, while copied lists the bytes expected in the output and so also tells how far
    // the cursor must move.
    struct Case {
        int (KedoFile::*read)(void*, int, int) const;
        int skip, itemSize, count;
        int result;
        std::string copied;
    };
    const std::string bytes = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A";
    // Bytes are turned in units of 4 or 2 only when the number actually copied is a multiple of
    // that unit. At offset 7 a request for 4 bytes finds 3, and those stay in file order; at
    // offset 8 Read16 also asks for 4 but finds 2, which make one full unit and are turned.
    const Case cases[] = {
        {&KedoFile::Read32, 0, 6, 1, 1, "\x01\x02\x03\x04\x05\x06"},         // 6 bytes: unchanged
        {&KedoFile::Read32, 0, 8, 1, 1, "\x04\x03\x02\x01\x08\x07\x06\x05"}, // two units turned
        {&KedoFile::Read32, 0, 4, 2, 2, "\x04\x03\x02\x01\x08\x07\x06\x05"},
        {&KedoFile::Read32, 0, 2, 4, 4, "\x04\x03\x02\x01\x08\x07\x06\x05"}, // units of 4 whatever the item
        {&KedoFile::Read32, 7, 4, 1, 0, "\x08\x09\x0A"},                     // 3 left: copied, no item
        {&KedoFile::Read32, 10, 4, 1, 0, ""},
        {&KedoFile::Read16, 0, 2, 3, 3, "\x02\x01\x04\x03\x06\x05"},
        {&KedoFile::Read16, 0, 3, 1, 1, "\x01\x02\x03"}, // odd count: unchanged
        {&KedoFile::Read16, 8, 4, 1, 0, "\x0A\x09"},     // 2 left: one unit, no item
        {&KedoFile::Read8, 2, 1, 5, 5, "\x03\x04\x05\x06\x07"},
        {&KedoFile::Read8, 0, 0, 5, 0, ""},
        {&KedoFile::Read8, 0, 5, -1, 0, ""},
    };
    for (const Case& c : cases) {
        Buffer b(bytes);
        // A new Buffer starts at 0, so this relative seek lands exactly on the offset named in the
        // case.
        b.file.SeekCur(c.skip);
        char out[16] = {};
        EXPECT_EQ((b.file.*c.read)(out, c.itemSize, c.count), c.result) << c.skip << " " << c.itemSize;
        EXPECT_EQ(std::string(out, c.copied.size()), c.copied);
        // The cursor moves by the bytes copied, even when they make no whole item: from 7, the 3
        // remaining bytes take it to 10 although the result is 0.
        EXPECT_EQ(b.file.Tell(), c.skip + int(c.copied.size()));
    }
}

TEST(FileRead, CursorMovesAndLimits) {
    Buffer b("abcdef");
    EXPECT_EQ(b.file.SeekCur(4), 4);
    EXPECT_EQ(b.file.Getc(), 'e');
    // After the seek to 4 and one Getc the cursor is at 5, so 10 more gives 15. It may stand past
    // the 6 bytes of data and is not pulled back to the end.
    EXPECT_EQ(b.file.SeekCur(10), 15); // past the end reads nothing
    char out[4];
    EXPECT_EQ(b.file.Read8(out, 1, 4), 0);
    EXPECT_EQ(b.file.Getc(), -1);
    // Seeking backwards is limited at 0, so the next Getc gives the first byte.
    EXPECT_EQ(b.file.SeekCur(-100), 0); // never before the start
    EXPECT_EQ(b.file.Getc(), 'a');
    b.file.Rewind();
    EXPECT_EQ(b.file.Tell(), 0);
    EXPECT_EQ(b.file.Size(), 6);
}

// As a signed char 0xFF equals -1, the value that marks the end. Getc must return bytes as 0 to
// 255, or data holding 0xFF would seem to stop early.
TEST(FileRead, HighBytesAreDataNotEnd) {
    Buffer b(std::string("\xFF\x80\x00", 3));
    EXPECT_EQ(b.file.Getc(), 0xFF);
    EXPECT_EQ(b.file.Getc(), 0x80);
    EXPECT_EQ(b.file.Getc(), 0);
    EXPECT_EQ(b.file.Getc(), -1);
}

// With no data held, each call returns a harmless default, and all but the binary read print one
// message. The text must match exactly, so a message printed twice would fail as well.
TEST(FileRead, ClosedFileSaysWhatIsNotSupported) {
    KedoFile file(nullptr, "r");
    struct Case {
        void (*call)(KedoFile&);
        const char* message;
    };
    const Case cases[] = {
        {[](KedoFile& f) { EXPECT_EQ(f.Getc(), -1); }, "KedoFile::Getc not supported on this platform!\n"},
        {[](KedoFile& f) { EXPECT_EQ(f.Size(), 0); }, "KedoFile::Size not supported on this platform!\n"},
        {[](KedoFile& f) { EXPECT_EQ(f.Tell(), 0); }, "KedoFile::Tell not supported on this platform!\n"},
        {[](KedoFile& f) { EXPECT_EQ(f.SeekCur(3), 0); }, "KedoFile::Seek not supported on this platform!\n"},
        {[](KedoFile& f) { f.Rewind(); }, "KedoFile::Rewind not supported on this platform!\n"},
        {[](KedoFile& f) { EXPECT_EQ(f.Flush(), 0); }, "KedoFile::Flush not supported on this platform!\n"},
        {[](KedoFile& f) { EXPECT_EQ(f.Print("%d", 1), 0); },
         "KedoFile::Print not supported on this platform!\n"},
        {[](KedoFile& f) {
             // Gets and FindToken have no message of their own; on a closed file they report under
             // the name of Getc.
             char buf[8];
             EXPECT_EQ(f.Gets(buf, 8), nullptr);
         },
         "KedoFile::Getc not supported on this platform!\n"},
        {[](KedoFile& f) { EXPECT_EQ(f.FindToken("a"), 0); },
         "KedoFile::Getc not supported on this platform!\n"},
        {[](KedoFile& f) {
             // The binary read stays silent and tells of the closed file only through its result
             // of 0.
             char out[4];
             EXPECT_EQ(f.Read32(out, 4, 1), 0);
         },
         ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        c.call(file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

// ---- Lines --------------------------------------------------------------------------------------

TEST(FileLines, GetsSplitsLinesAndKeepsLastLine) {
    // The newline is taken from the data but not stored, while a carriage return before it stays
    // in the line. A blank line gives an empty string and a non-null result, so only null means
    // that the data has ended.
    Buffer b("one\n\ntwo\r\nlast");
    char buf[16];
    ASSERT_NE(b.file.Gets(buf, 16), nullptr);
    EXPECT_STREQ(buf, "one");
    ASSERT_NE(b.file.Gets(buf, 16), nullptr);
    EXPECT_STREQ(buf, "");
    ASSERT_NE(b.file.Gets(buf, 16), nullptr);
    EXPECT_STREQ(buf, "two\r");
    // The last line has no newline: it is still a line.
    ASSERT_EQ(b.file.Gets(buf, 16), buf);
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(b.file.Gets(buf, 16), nullptr);
}

// The size includes the terminator, so a buffer of 4 takes 3 characters at a time. A longer line
// is continued by the next call: "abcdefg" comes out as "abc", "def" and "g", and only then does
// "h" begin.
TEST(FileLines, GetsStopsAtBufferSize) {
    Buffer b("abcdefg\nh");
    char buf[4];
    ASSERT_NE(b.file.Gets(buf, 4), nullptr);
    EXPECT_STREQ(buf, "abc");
    ASSERT_NE(b.file.Gets(buf, 4), nullptr);
    EXPECT_STREQ(buf, "def");
    ASSERT_NE(b.file.Gets(buf, 4), nullptr);
    EXPECT_STREQ(buf, "g");
    ASSERT_NE(b.file.Gets(buf, 4), nullptr);
    EXPECT_STREQ(buf, "h");
    EXPECT_EQ(b.file.Gets(buf, 4), nullptr);
    EXPECT_EQ(b.file.Gets(buf, 0), nullptr);
}

TEST(FileLines, GetsKeepsHighBytes) {
    // The literal is split because the letter b is a hexadecimal digit and would otherwise be
    // taken into the escape.
    Buffer b(std::string("a\xFF"
                         "b\n",
                         4));
    char buf[8];
    ASSERT_NE(b.file.Gets(buf, 8), nullptr);
    EXPECT_EQ(std::string(buf), std::string("a\xFF"
                                            "b"));
}

// ---- Section and key search ---------------------------------------------------------------------

TEST(FileTokens, FindTokenRules) {
    // One search, given by its text, the cursor it starts from and the token. When nothing is
    // found the cursor must equal start.
    struct Case {
        const char* text;
        int start;
        const char* token;
        int found;
        int cursor; // after the token, when found
    };
    // A token may match at the cursor itself or at the first character after a run of line ends,
    // and the character following it must not be a letter or digit. In the first case "beta"
    // begins at 6, after "alpha" and its newline, so the cursor ends at 6 + 4 = 10. A search that
    // reaches the end goes on from the top, as in the case that starts at 9 and ends at 4.
    const Case cases[] = {
        {"alpha\nbeta = 1\n", 0, "beta", 1, 10},
        {"alpha\nBETA = 1\n", 0, "beta", 1, 10},     // case-insensitive
        {"alpha\n  beta = 1\n", 0, "beta", 0, 0},    // leading spaces do not match
        {"alpha\nbetaX = 1\n", 0, "beta", 0, 0},     // followed by a letter
        {"alpha\nbeta2 = 1\n", 0, "beta", 0, 0},     // followed by a digit
        {"alpha\nbeta_old = 1\n", 0, "beta", 1, 10}, // "_" is not a letter or digit
        {"alpha\nbeta", 0, "beta", 1, 10},           // at the very end
        {"alpha\r\n\r\nbeta=1", 0, "beta", 1, 13},   // runs of CR and LF
        {"x alpha beta\n", 0, "beta", 0, 0},         // mid-line only at the cursor
        {"x alpha beta\n", 8, "beta", 1, 12},        // the cursor itself is a candidate
        {"beta = 1\n[s]\nalpha\n", 9, "beta", 1, 4}, // wraps to the top
        {"[s]\nalpha\nbeta = 2\n", 4, "beta", 1, 14},
        {"beta = 1\n[s]\n", 13, "zeta", 0, 13}, // not found: cursor stays
        {"a\xFF"
         "b\nbeta = 1\n",
         0, "beta", 1, 8},         // a 0xFF byte does not end the search
        {"abc", 10, "abc", 0, 10}, // cursor past the end
        // Tokens alike in their first letters, or holding other bytes than letters and digits.
        {"effectObj1 = a\neffectObj10 = b\n", 0, "effectObj10", 1, 26},
        {"effectObj10 = b\neffectObj1 = a\n", 0, "EFFECTOBJ1", 1, 26},
        {"alpha\nbetamax = 1\nbeta = 2\n", 0, "beta", 1, 22},
        {"alpha\nbeta = 1\n", 0, "beta =", 1, 12},
        {"alpha\nbeta.x = 1\n", 0, "beta.x", 1, 12},
        {"alpha\nbeta.x = 1\n", 0, "beta.y", 0, 0},
        {"alpha\n[Section]\n", 0, "[section]", 1, 15},
        {"alpha\n2nd = 1\n", 0, "2ND", 1, 9},
    };
    for (const Case& c : cases) {
        Buffer b(c.text);
        b.file.SeekCur(c.start);
        EXPECT_EQ(b.file.FindToken(c.token), c.found) << c.text;
        EXPECT_EQ(b.file.Tell(), c.cursor) << c.text;
    }
}

TEST(FileTokens, SecondPassStopsAtStart) {
    // The key lies on the line the search started on, after the cursor: the wrap-around pass only
    // looks at line starts before the starting point.
    Buffer b("[s] key\nother\n");
    // Offset 3 is the space before "key". The token begins at 4, which is neither the cursor nor
    // the start of a line.
    b.file.SeekCur(3);
    EXPECT_EQ(b.file.FindToken("key"), 0);
}

TEST(FileTokens, LookupsAgreeInAnyOrderAndAfterNewBytes) {
    // One file answers many lookups in turn; loading other bytes must not answer from the old ones.
    Buffer b("[One]\nkey = 1\n[Two]\nKey = 2\nkeys = 9\n");
    int value = 0;
    // The sections are asked for out of file order and in mixed case, so an answer must not depend
    // on where the previous lookup left the cursor.
    for (const char* section : {"[Two]", "[One]", "[two]", "[ONE]"}) {
        // The letter after the bracket tells the two sections apart: T in either case means [Two],
        // whose key holds 2.
        const int expected = section[1] == 'T' || section[1] == 't' ? 2 : 1;
        EXPECT_EQ(b.file.ReadSectionToken(section, "key", " = %d", &value), 1) << section;
        EXPECT_EQ(value, expected) << section;
    }
    // The new text is 9 bytes long and has none of the old names, so anything remembered about the
    // old bytes would show as a false match below.
    ASSERT_TRUE(b.file.LoadBytesForTests("zeta = 5\n", 9));
    EXPECT_EQ(b.file.FindToken("key"), 0);
    EXPECT_EQ(b.file.FindToken("[two]"), 0);
    // Section and key are the same word. The section match leaves the cursor behind "zeta", so the
    // key is found only by going round to the top and meeting that word again.
    EXPECT_EQ(b.file.ReadSectionToken("zeta", "zeta", " = %d", &value), 1);
    EXPECT_EQ(value, 5);
}

// A class's number that is no finite float would spread through every sum it enters: each such
// value keeps what it had, with a message naming the section and key; finite ones are read.
TEST(FileTokens, ReadSectionTokenRefusesNumbersThatAreNotFinite) {
    // The value 1e40 is written as a finite number but is too large for a float, so it counts as
    // infinite once stored; 1e30 still fits. 1e300 fits only in a double.
    Buffer b("[Craft]\nspeed = nan\nhull = inf\nhuge = 1e40\nmass = -INF\nwide = 1e300\n"
             "pos = 1 nan 3\nnamed = \"x\" 2.5\nfine = 1e30\n");
    struct Case {
        const char* key;
        bool changes;
    };
    const Case cases[] = {
        {"speed", false}, {"hull", false}, {"huge", false}, {"mass", false}, {"fine", true}};
    for (const Case& c : cases) {
        // Starts from 7, a value that none of the keys holds, so an unchanged variable can be
        // recognised.
        float value = 7.0f;
        testing::internal::CaptureStderr();
        // A refused number still counts as converted, so the result is 1 either way. A caller
        // cannot learn of the refusal from it and simply keeps its default.
        EXPECT_EQ(b.file.ReadSectionToken("[Craft]", c.key, " = %f", &value), 1) << c.key;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(value == 7.0f, !c.changes) << c.key << " " << value;
        EXPECT_EQ(err.empty(), c.changes) << c.key << " " << err;
        if (!c.changes) {
            EXPECT_NE(err.find("[Craft] " + std::string(c.key) + ": "), std::string::npos) << err;
        }
    }
    // A double takes what a float cannot; in a vector only the bad part keeps its value.
    double wide = 0.0;
    EXPECT_EQ(b.file.ReadSectionToken("[Craft]", "wide", " = %lf", &wide), 1);
    EXPECT_EQ(wide, 1e300);
    float x = 0.0f, y = 5.0f, z = 0.0f;
    testing::internal::CaptureStderr();
    // All three parts count as converted, yet only x and z are written; y keeps its 5.
    EXPECT_EQ(b.file.ReadSectionToken("[Craft]", "pos", " = %f %f %f", &x, &y, &z), 3);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 5.0f);
    EXPECT_EQ(z, 3.0f);
    char text[4] = "";
    float after = 0.0f;
    // A text conversion comes before the number, so the check on floats has to stay in step with
    // the arguments. The width of 3 leaves room for the terminator in the 4 bytes of text.
    EXPECT_EQ(b.file.ReadSectionToken("[Craft]", "named", " = \"%3[^\"]\" %f", text, &after), 2);
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(after, 2.5f);
}

// The section only sets where the search for the key begins; it does not limit it. A key may be
// found after a later header or, by going round to the top, before the section itself.
TEST(FileTokens, ReadSectionTokenFindsKeysAroundSection) {
    const char* text = "lagTurnsX = 1\n"
                       "lagTurns = 7\n"
                       "[default]\n"
                       "speed=12\n"
                       "name = bob\n"
                       "bad = x\n"
                       "[other]\n"
                       "late = 9\n";
    Buffer b(text);
    int value = -1;
    // The first line begins with the same letters but goes on with an X, so it is passed over and
    // the second line gives 7.
    EXPECT_EQ(b.file.ReadSectionToken("[default]", "lagTurns", " = %d", &value), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(b.file.ReadSectionToken("[DEFAULT]", "speed", " = %d", &value), 1);
    EXPECT_EQ(value, 12);
    // The search does not stop at the next section header.
    EXPECT_EQ(b.file.ReadSectionToken("[default]", "late", " = %d", &value), 1);
    EXPECT_EQ(value, 9);
    // Room for the 7 characters the format allows plus the terminator.
    char name[8];
    EXPECT_EQ(b.file.ReadSectionToken("[default]", "name", " = %7s", name), 1);
    EXPECT_STREQ(name, "bob");
    // Set back to -1 so that the last check shows that none of the three failures wrote to it. A
    // value that does not scan, a missing key and a missing section all give 0, so the result
    // alone does not tell them apart.
    value = -1;
    EXPECT_EQ(b.file.ReadSectionToken("[default]", "bad", " = %d", &value), 0);
    EXPECT_EQ(b.file.ReadSectionToken("[default]", "missing", " = %d", &value), 0);
    EXPECT_EQ(b.file.ReadSectionToken("[none]", "speed", " = %d", &value), 0);
    EXPECT_EQ(value, -1);
}

// ---- Formatted scanning -------------------------------------------------------------------------

TEST(FileScan, Integers) {
    // The value is compared only when the result is 1, so the -1 given for failing cases is just a
    // filler. The cursor is checked every time, because characters taken before a failure are not
    // put back.
    struct Case {
        const char* text;
        const char* format;
        int result;
        long long value;
        int cursor;
    };
    // A result of 0 means that a character did not fit, and -1 that the data ended before the
    // first conversion. With the format " = %d", ":3" fails on the literal and gives 0, while "="
    // matches it, runs out and gives -1 with the cursor at 1. White space in the format matches
    // any amount, including none.
    const Case cases[] = {
        {"  42 rest", "%d", 1, 42, 4},
        {"-17", "%d", 1, -17, 3},
        {"+5", "%d", 1, 5, 2},
        {"0x1F", "%i", 1, 31, 4},
        {"017", "%i", 1, 15, 3},
        {"-0x10", "%i", 1, -16, 5},
        {"ff", "%x", 1, 255, 2},
        {"0XfF", "%x", 1, 255, 4},
        {"777", "%o", 1, 511, 3},
        {"4000000000", "%u", 1, 4000000000LL, 10},
        {"123456", "%3d", 1, 123, 3},
        {"12abc", "%d", 1, 12, 2},
        {"abc", "%d", 0, -1, 0},
        {"-x", "%d", 0, -1, 1},  // the sign is taken, then the match fails
        {"0xg", "%x", 0, -1, 2}, // "0x" alone is not a number
        {"", "%d", -1, -1, 0},
        {"   ", "%d", -1, -1, 3},
        {"= 3", " = %d", 1, 3, 3},
        {"=3", " = %d", 1, 3, 2},
        {"  =  3", " = %d", 1, 3, 6},
        {":3", " = %d", 0, -1, 0}, // literal mismatch: nothing assigned
        {"=", " = %d", -1, -1, 1},
        {"", " = %d", -1, -1, 0},
        {"99999999999999999999", "%lld", 1, 9223372036854775807LL, 20}, // saturates
    };
    for (const Case& c : cases) {
        Buffer b(c.text);
        long long value = -1;
        int n;
        const std::string f = c.format;
        // The variable must be as wide as the conversion writes, so the format picks it. The "ll"
        // test comes first because "%lld" has no u, x or o and would otherwise end in the int
        // branch, with too little room.
        if (f.find("ll") != std::string::npos) {
            n = Scan(b.file, c.format, &value);
        } else if (f.find('u') != std::string::npos || f.find('x') != std::string::npos ||
                   f.find('o') != std::string::npos) {
            unsigned int u = ~0u;
            n = Scan(b.file, c.format, &u);
            // Copied only on success, so that a failed scan leaves the -1 in value.
            if (n == 1) value = u;
        } else {
            int i = -1;
            n = Scan(b.file, c.format, &i);
            value = i;
        }
        EXPECT_EQ(n, c.result) << "'" << c.text << "' " << c.format;
        if (c.result == 1) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(b.file.Tell(), c.cursor) << "'" << c.text << "' " << c.format;
    }
}

TEST(FileScan, IntegerSizes) {
    Buffer b("300 70000 -1 5");
    signed char hh = 0;
    short h = 0;
    long l = 0;
    size_t z = 0;
    EXPECT_EQ(Scan(b.file, "%hhd %hd %ld %zu", &hh, &h, &l, &z), 4);
    // Values too large for the type wrap instead of saturating: with 8-bit characters 300 becomes
    // 44, and with 16-bit shorts 70000 becomes 4464.
    EXPECT_EQ(hh, static_cast<signed char>(300));
    EXPECT_EQ(h, static_cast<short>(70000));
    EXPECT_EQ(l, -1);
    EXPECT_EQ(z, 5u);
}

TEST(FileScan, Floats) {
    struct Case {
        const char* text;
        const char* format;
        int result;
        double value;
        int cursor;
    };
    // The width counts every character of the number, so "%3f" takes "12." from "12.75" and gives
    // 12. In " -2.25e2x" one space and seven characters are taken, which leaves the cursor at 8 in
    // front of the x.
    const Case cases[] = {
        {"1.5", "%f", 1, 1.5, 3},
        {" -2.25e2x", "%g", 1, -225.0, 8},
        {".5", "%e", 1, 0.5, 2},
        {"5.", "%f", 1, 5.0, 2},
        {"1E-3", "%f", 1, 0.001, 4},
        {"0x1p4", "%f", 1, 16.0, 5},
        {"12.75", "%3f", 1, 12.0, 3},
        {"100ergs", "%f", 0, 0, 4}, // "100e" is taken and fails, as the standard has it
        {"-.", "%f", 0, 0, 2},
        {"x", "%f", 0, 0, 0},
        {"", "%f", -1, 0, 0},
        {"inf", "%f", 1, INFINITY, 3},
        {"-Infinity", "%f", 1, -INFINITY, 9},
    };
    for (const Case& c : cases) {
        Buffer b(c.text);
        float value = -1.0f;
        EXPECT_EQ(Scan(b.file, c.format, &value), c.result) << c.text;
        if (c.result == 1) {
            // The expected value is narrowed to float first, because 0.001 has no exact form and
            // its float and double versions differ.
            EXPECT_EQ(double(value), double(float(c.value))) << c.text;
        }
        EXPECT_EQ(b.file.Tell(), c.cursor) << c.text;
    }
    Buffer nan("nan(1) z");
    double d = 0;
    // Plain scanning accepts nan and infinity; it is ReadSectionToken that refuses them. The
    // parenthesised part belongs to the number, so all 6 characters are taken.
    EXPECT_EQ(Scan(nan.file, "%lf", &d), 1);
    EXPECT_TRUE(std::isnan(d));
    EXPECT_EQ(nan.file.Tell(), 6);
    Buffer longDouble("2.5");
    long double ld = 0;
    EXPECT_EQ(Scan(longDouble.file, "%Lf", &ld), 1);
    EXPECT_EQ(ld, 2.5L);
}

TEST(FileScan, LongNumberIsReadWhole) {
    // The digits stand for 1e-301 and the exponent brings that back to 1. The number is 307
    // characters long, and cutting it short would lose the exponent and give a value near zero.
    std::string digits = "0." + std::string(300, '0') + "1e301 next";
    Buffer b(digits);
    double d = 0;
    EXPECT_EQ(Scan(b.file, "%lf", &d), 1);
    EXPECT_DOUBLE_EQ(d, 1.0);
}

TEST(FileScan, StringsCharactersAndSets) {
    Buffer b("  word next\tX[abc]def ghi");
    char word[16], next[16], c[4] = {}, set[16], rest[16];
    // The width stops the second word after "nex", so the t is left over for the next scan.
    EXPECT_EQ(Scan(b.file, "%s%3s", word, next), 2);
    EXPECT_STREQ(word, "word");
    EXPECT_STREQ(next, "nex");
    EXPECT_EQ(Scan(b.file, "%c", c), 1); // %c does not skip white space
    EXPECT_EQ(c[0], 't');
    EXPECT_EQ(Scan(b.file, "%2c", c), 1);
    // "%2c" writes no terminator, so the comparison gives the length itself.
    EXPECT_EQ(std::string(c, 2), "\tX");
    // The outer brackets are literals and the inner pair is a set. After "abc" the second set
    // takes everything up to the space, which "%s" then skips before reading "ghi".
    EXPECT_EQ(Scan(b.file, "[%[a-c]]%[^ ]%s", set, rest, word), 3);
    EXPECT_STREQ(set, "abc");
    EXPECT_STREQ(rest, "def");
    EXPECT_STREQ(word, "ghi");
    EXPECT_EQ(Scan(b.file, "%s", word), -1);
}

TEST(FileScan, ScanSetEdges) {
    char out[16];
    Buffer bracket("]]x");
    EXPECT_EQ(Scan(bracket.file, "%[]]", out), 1); // "]" first is a member
    EXPECT_STREQ(out, "]]");
    Buffer dash("a-b-c.");
    // A dash in last place is a member of the set and not a range. The first set therefore takes
    // "a-" and stops at b, and the second takes "b-c" and stops at the dot. Both results share one
    // array, the second from offset 8.
    EXPECT_EQ(Scan(dash.file, "%[a-]%[bc-]", out, out + 8), 2);
    EXPECT_STREQ(out, "a-");
    EXPECT_STREQ(out + 8, "b-c");
    Buffer none("xyz");
    // A set has to match at least one character; matching none is a failure and not an empty
    // string.
    EXPECT_EQ(Scan(none.file, "%[abc]", out), 0);
    Buffer unclosed("abc");
    // A set without its closing bracket fails, although the text would fit its letters.
    EXPECT_EQ(Scan(unclosed.file, "%[abc", out), 0);
    Buffer width("aaaa");
    EXPECT_EQ(Scan(width.file, "%2[a]", out), 1);
    EXPECT_STREQ(out, "aa");
    Buffer high(std::string("\xFF\xFE z", 4));
    EXPECT_EQ(Scan(high.file, "%[^ ]", out), 1);
    EXPECT_EQ(std::string(out), std::string("\xFF\xFE"));
}

TEST(FileScan, SuppressionCountAndPercent) {
    Buffer b("10 20 30% end");
    int a = 0, n1 = 0, n2 = 0;
    // The first number takes the cursor to 2 and the space to 3, which is n1. Then 20 is stored,
    // 30 is passed over up to 8, and the percent sign gives 9 for n2. Neither suppressed
    // conversions nor "%n" add to the result, so it is 1.
    EXPECT_EQ(Scan(b.file, "%*d %n%d%*d %%%n", &n1, &a, &n2), 1);
    EXPECT_EQ(a, 20);
    EXPECT_EQ(n1, 3);
    EXPECT_EQ(n2, 9);
    Buffer c("5");
    int x = 0;
    // A suppressed conversion completed, so running out afterwards is not an input failure.
    EXPECT_EQ(Scan(c.file, "%*d%d", &x), 0);
}

TEST(FileScan, CharactersAtEnd) {
    Buffer b("ab");
    char c[4];
    EXPECT_EQ(Scan(b.file, "%3c", c), -1); // the data ended inside the field
    Buffer empty("");
    EXPECT_EQ(Scan(empty.file, "%c", c), -1);
}

// Each scan begins where the last one stopped, so repeated calls walk through a list of numbers.
// At the end of the data, and with the cursor far beyond it, the result is -1.
TEST(FileScan, ScansContinueFromCursor) {
    Buffer b("1 2 3");
    int x = 0;
    for (int want = 1; want <= 3; ++want) {
        EXPECT_EQ(Scan(b.file, "%d", &x), 1);
        EXPECT_EQ(x, want);
    }
    EXPECT_EQ(Scan(b.file, "%d", &x), -1);
    b.file.SeekCur(100);
    EXPECT_EQ(Scan(b.file, "%d", &x), -1);
}

// ---- Path splitting -----------------------------------------------------------------------------

TEST(SplitPath, Parts) {
    // The pieces keep their separators: the colon stays with the drive, the last slash with the
    // directory and the dot with the extension. Joined in order they give the path again, and a
    // part that is absent comes back as an empty string.
    struct Case {
        const char* path;
        const char *drive, *dir, *name, *ext;
    };
    // Only a dot after the directory starts an extension, so "dir.v2/file" has none, and with
    // several dots the last one counts. When a path mixes both slashes it is cut at the backslash,
    // which leaves "b/c" as the name.
    const Case cases[] = {
        {"c:\\data\\ship.msh", "c:", "\\data\\", "ship", ".msh"},
        {"data/sky/a.sky", "", "data/sky/", "a", ".sky"},
        {"dvd:a\\b/c.d", "dvd:", "a\\", "b/c", ".d"}, // a "\" takes precedence over "/"
        {"name", "", "", "name", ""},
        {"archive.tar.gz", "", "", "archive.tar", ".gz"},
        {"dir.v2/file", "", "dir.v2/", "file", ""},
        {"x:", "x:", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // SplitPath is given no sizes, so the caller must provide room for each piece and its
        // terminator.
        char drive[32], dir[32], name[32], ext[32];
        SplitPath(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char name[32];
    // Pieces that are not wanted can be passed as null and are skipped.
    SplitPath("a/b.c", nullptr, nullptr, name, nullptr);
    EXPECT_STREQ(name, "b");
}

} // namespace
