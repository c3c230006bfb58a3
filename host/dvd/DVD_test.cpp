/*
 * Checks the disc drive through its public calls, mostly against a small folder tree built on the
 * host afresh for the test at hand. The fixture makes the tree and resets the interrupt layer and
 * the drive but mounts nothing, so a test can first change the tree or mount a memory disc
 * instead. Asynchronous reads carry a tag in userData; the callback puts tag and result into one
 * global list, which fills only as completions are dispatched. Status queries are poll points, so
 * they move reads on as well as report, and their number and order matter. The last tests reduce a
 * whole disc to a list of values and compare such lists.
 */
#include "host/dvd/DVD.h"

#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace dvd = host::dvd;
namespace os = host::os;
namespace fs = std::filesystem;

namespace {

// 40 bytes: a file that ends inside a 32-byte block.
const std::string kBeta = "0123456789abcdefghijklmnopqrstuvwxyzABCD";

// Shared by the folder disc, which writes these files to the host, and the memory disc, which gets
// the same paths and bytes, so that the two can be compared entry by entry.
struct TreeFile {
    const char* path;
    std::string text;
};
// The files of the test disc, besides its empty folder, its links and its identification file.
const TreeFile kTree[] = {{"_under.txt", "u"},      {"Alpha/a.cfg", "a"},  {"Alpha/Inner/deep.dat", "deep"},
                          {"Alpha/zed.bin", "zed"}, {"beta.txt", kBeta},   {"config.ini", "[default]\n"},
                          {"Gamma.TXT", "upper"},   {"gamma.txt", "lower"}};

// Copies the characters alone, with no terminating zero, so a file made from "yy" is 2 bytes long.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// One completed read: the tag its file was opened with and the result as the drive passed it, a
// byte count or a negative value.
struct Done {
    intptr_t tag;
    int32_t result;
};
// Global because a dvd::Callback is a plain function pointer and cannot capture a test's locals.
// The order of the elements is the order in which the callbacks ran, which the priority test
// relies on. SetUp empties it.
std::vector<Done> gDone;

// Finds out which read has ended from userData alone, so the file must have been opened through
// OpenTagged. The result is kept unchecked, since some tests expect a failure.
void Record(int32_t result, dvd::FileInfo* info) {
    gDone.push_back({reinterpret_cast<intptr_t>(info->userData), result});
}

// Each test gets its own temporary folder and a drive with nothing mounted. A change to the tree
// shifts the entry numbers written out in many tests, such as 7 for beta.txt.
class DVDTest : public ::testing::Test {
protected:
    fs::path root;

    // The resets come first, so no mounted disc, queued read or injected state of an earlier test
    // reaches this one.
    void SetUp() override {
        os::ResetForTests();
        dvd::ResetForTests();
        gDone.clear();
        // mkdtemp writes the unique name over the six X characters in place, so the template must
        // be a writable string, and root can be taken from it only after the call.
        std::string templ = (fs::temp_directory_path() / "dvd_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        // Disc order, by case-insensitive name (folded to lower case), depth first:
        //  0 /  1 _under.txt  2 Alpha/  3 a.cfg  4 Inner/  5 deep.dat  6 zed.bin  7 beta.txt
        //  8 config.ini  9 Empty/  10 Gamma.TXT  11 gamma.txt
        Write(".disc-id", "ABCD\n02\n");
        // Starting a name with an underscore tests the direction of case folding: '_' (0x5F) sorts
        // before 'a' (0x61) but after 'Z' (0x5A), so _under.txt is entry 1 only when names are
        // folded to lower case.
        for (const TreeFile& f : kTree) Write(f.path, f.text);
        fs::create_directories(root / "Empty");
        // One link leads to a file of the disc and the other out to the host's root folder.
        // Neither may get an entry number or be reachable by path, wherever it points.
        fs::create_symlink(root / "beta.txt", root / "link.txt");
        fs::create_directory_symlink("/", root / "escape");
    }

    void TearDown() override {
        dvd::ResetForTests();
        os::ResetForTests();
        std::error_code ec;
        // remove_all deletes a symbolic link itself and does not follow it, so "escape" goes
        // without touching the host's root folder. The error_code form reports a failed clean-up
        // through ec instead of throwing out of TearDown.
        fs::remove_all(root, ec);
    }

    // Creates missing parent folders and replaces the content of an existing file. The stream is a
    // temporary that closes at the end of the statement, so the bytes have reached the host file
    // before a following mount or read.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << text;
    }

    // Mounts the tree as it stands now. The table is built at mount time, so a test that adds or
    // removes files must do so before this call or call it again.
    void MountTree() { ASSERT_TRUE(dvd::Mount(root.string())); }

    // The tag is set after Open, so nothing Open writes into info can overwrite it. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void OpenTagged(const char* path, dvd::FileInfo& info, intptr_t tag) {
        ASSERT_TRUE(dvd::Open(path, &info)) << path;
        info.userData = reinterpret_cast<void*>(tag);
    }
};

// ---- The file table -------------------------------------------------------------------------------

TEST_F(DVDTest, NumbersEntriesDepthFirstInCaseInsensitiveOrder) {
    MountTree();
    const char* expected[] = {"",        "_under.txt", "Alpha",      "a.cfg", "Inner",     "deep.dat",
                              "zed.bin", "beta.txt",   "config.ini", "Empty", "Gamma.TXT", "gamma.txt"};
    // Gamma.TXT and gamma.txt are equal once folded, so their exact bytes decide: 'G' (0x47) comes
    // before 'g' (0x67), giving entries 10 and 11.
    for (int32_t i = 0; i < 12; ++i) EXPECT_STREQ(dvd::EntryName(i), expected[i]) << i;
    EXPECT_EQ(dvd::EntryName(12), nullptr); // links and the identification file are not entries
    EXPECT_EQ(dvd::FileCount(), 8);
    EXPECT_EQ(dvd::FolderCount(), 3);
    EXPECT_TRUE(dvd::IsDirectory(0));
    EXPECT_TRUE(dvd::IsDirectory(4));
    EXPECT_FALSE(dvd::IsDirectory(5));
    EXPECT_FALSE(dvd::IsDirectory(-1));
}

// The layers are merged before numbering, so an added file shifts the entries behind it: addon and
// its file take 2 and 3, and Alpha moves from 2 to 4.
TEST_F(DVDTest, AnOverlayAddsFilesAndReplacesThoseOfTheSameName) {
    // The overlay lies beside the disc folder, not in it, or it would be walked as part of the
    // disc. TearDown removes only root, hence the separate removal at the end of this test.
    const fs::path overlay = root.string() + "-overlay";
    auto put = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((overlay / rel).parent_path());
        std::ofstream(overlay / rel, std::ios::binary) << text;
    };
    put("alpha/A.CFG", "saved");
    put("addon/user_input.cfg", "bind");
    // A clash of kinds: the overlay's folder cannot merge with a file. The disc's file stays and
    // the folder is left out with all it holds, so inner.txt gets no entry.
    put("beta.txt/inner.txt", "a folder where the disc has a file");
    ASSERT_TRUE(dvd::Mount(root.string(), overlay.string()));
    // One Alpha folder holding both layers; the overlay's a.cfg replaces the disc's.
    const char* expected[] = {"",      "_under.txt", "addon",   "user_input.cfg", "Alpha",     "A.CFG",
                              "Inner", "deep.dat",   "zed.bin", "beta.txt",       "config.ini"};
    // A merged folder keeps the disc's spelling, "Alpha", while a replaced file shows the
    // overlay's, "A.CFG".
    for (int32_t i = 0; i < 11; ++i) EXPECT_STREQ(dvd::EntryName(i), expected[i]) << i;
    dvd::FileInfo info;
    ASSERT_TRUE(dvd::Open("Alpha/a.cfg", &info));
    // 5 is the length of "saved"; the disc's own a.cfg holds 1 byte.
    EXPECT_EQ(info.length, 5u);
    dvd::Close(&info);
    ASSERT_TRUE(dvd::Open("Addon/User_Input.cfg", &info));
    dvd::Close(&info);
    EXPECT_FALSE(dvd::IsDirectory(dvd::ConvertPathToEntrynum("beta.txt")));
    // The 8 files of the disc plus user_input.cfg. A.CFG takes the place of a disc file and
    // inner.txt is dropped, so neither adds to the count.
    EXPECT_EQ(dvd::FileCount(), 9);
    // A missing overlay leaves the disc as it is.
    ASSERT_TRUE(dvd::Mount(root.string(), (overlay / "none").string()));
    EXPECT_EQ(dvd::FileCount(), 8);
    std::error_code ec;
    fs::remove_all(overlay, ec);
}

TEST_F(DVDTest, FolderEntriesAreContiguousAndNextMarksTheirEnd) {
    MountTree();
    // next is one past the last entry anywhere below the folder. Alpha is 2 and holds 3 to 6,
    // counting deep.dat inside Inner, so its next is 7. An empty folder has next equal to its own
    // entry plus one, as with 9 and 10.
    struct Case {
        const char* path;
        int32_t entry;
        int32_t next;
    } cases[] = {{"/", 0, 12}, {"Alpha", 2, 7}, {"Alpha/Inner", 4, 6}, {"Empty", 9, 10}};
    for (const Case& c : cases) {
        dvd::DirInfo dir;
        ASSERT_TRUE(dvd::OpenDir(c.path, &dir)) << c.path;
        EXPECT_EQ(dir.entry, c.entry) << c.path;
        EXPECT_EQ(dir.next, c.next) << c.path;
    }
}

TEST_F(DVDTest, ReadDirListsAFoldersOwnEntriesInDiscOrder) {
    MountTree();
    // Runs one listing from open to close and returns pairs of name and folder flag. The names are
    // copied into strings, so the lists do not depend on the mounted disc.
    auto list = [](const char* path) {
        std::vector<std::pair<std::string, bool>> out;
        dvd::DirInfo dir;
        if (!dvd::OpenDir(path, &dir)) return out;
        dvd::DirEntry e;
        while (dvd::ReadDir(&dir, &e)) out.emplace_back(e.name, e.isDir);
        EXPECT_TRUE(dvd::CloseDir(&dir));
        return out;
    };
    using L = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(list("/"), (L{{"_under.txt", false},
                            {"Alpha", true},
                            {"beta.txt", false},
                            {"config.ini", false},
                            {"Empty", true},
                            {"Gamma.TXT", false},
                            {"gamma.txt", false}}));
    // After the folder Inner (entry 4) the listing must go on at that folder's end, entry 6, and
    // not at 5, or deep.dat would show up as a child of Alpha.
    EXPECT_EQ(list("alpha"), (L{{"a.cfg", false}, {"Inner", true}, {"zed.bin", false}}));
    EXPECT_EQ(list("Empty"), L{});

    dvd::DirInfo dir;
    EXPECT_FALSE(dvd::OpenDir("beta.txt", &dir)); // a file is not a folder
    // A DirInfo that no OpenDir filled: entry 3 is a file, and 50 and 99 lie past the 12 entries
    // of the table. ReadDir must check these values before using them as indexes.
    dvd::DirInfo garbage{3, 50, 99};
    dvd::DirEntry e;
    EXPECT_FALSE(dvd::ReadDir(&garbage, &e));
}

TEST_F(DVDTest, PathLookupIgnoresCaseAndCannotLeaveTheDisc) {
    MountTree();
    // Entry numbers are those listed in SetUp. An empty part, as in "Alpha//a.cfg" or "Alpha/", is
    // skipped, but a file cannot be stepped into even by ".", so "beta.txt/." is missing. Only
    // direct children match: "Alpha/deep.dat" fails though the file exists one folder deeper.
    struct Case {
        const char* path;
        int32_t entry;
    } cases[] = {
        {"", 0},
        {"/", 0},
        {"beta.txt", 7},
        {"/BETA.TXT", 7},
        {"alpha/inner/DEEP.DAT", 5},
        {"Alpha//a.cfg", 3},
        {"Alpha/", 2},
        {"GAMMA.txt", 10}, // two names equal but for case: the first in disc order wins
        {"gamma.txt", 10},
        {".", 0},
        {"./config.ini", 8},
        {"Alpha/Inner/../zed.bin", 6},
        {"../../beta.txt", 7},
        {"alpha/missing", -1},
        {"beta.txt/x", -1},
        {"beta.txt/.", -1},
        {".disc-id", -1},
        {"link.txt", -1},
        {"escape/etc", -1},
        {"Alpha/deep.dat", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(dvd::ConvertPathToEntrynum(c.path), c.entry) << c.path;
    EXPECT_EQ(dvd::ConvertPathToEntrynum(nullptr), -1);
}

TEST_F(DVDTest, OpenFillsTheFileInfoOfFilesOnly) {
    MountTree();
    dvd::FileInfo beta, cfg;
    ASSERT_TRUE(dvd::Open("beta.txt", &beta));
    EXPECT_EQ(beta.entry, 7);
    EXPECT_EQ(beta.length, kBeta.size());
    ASSERT_TRUE(dvd::FastOpen(8, &cfg));
    EXPECT_GT(cfg.startAddr, beta.startAddr); // later in disc order, later on the disc
    dvd::FileInfo info;
    EXPECT_FALSE(dvd::FastOpen(2, &info)); // a folder
    EXPECT_FALSE(dvd::FastOpen(99, &info));
    EXPECT_FALSE(dvd::Open("missing", &info));
    EXPECT_TRUE(dvd::Close(&beta));
    // Close marks the FileInfo as not open by setting its entry to -1, which is why the second
    // Close returns false.
    EXPECT_EQ(beta.entry, -1);
    EXPECT_FALSE(dvd::Close(&beta));
}

TEST_F(DVDTest, DiscCodesComeFromTheIdentificationFile) {
    MountTree();
    EXPECT_STREQ(dvd::GameCode(), "ABCD");
    EXPECT_STREQ(dvd::MakerCode(), "02");

    // The codes are read at mount time, so removing the file shows only after mounting again. That
    // mount must also bring back the defaults and not keep the codes of the disc before.
    fs::remove(root / ".disc-id");
    MountTree();
    EXPECT_STREQ(dvd::GameCode(), "KEDO");
    EXPECT_STREQ(dvd::MakerCode(), "01");

    // The two lines are judged apart: the first is too long for a game code, yet the second still
    // sets the maker code. The carriage returns are not part of the codes.
    Write(".disc-id", "TOOLONG\r\n7Z\r\n"); // a bad line keeps its default
    MountTree();
    EXPECT_STREQ(dvd::GameCode(), "KEDO");
    EXPECT_STREQ(dvd::MakerCode(), "7Z");
}

TEST_F(DVDTest, MountRefusesWhatIsNotAReadableFolder) {
    EXPECT_FALSE(dvd::Mount((root / "missing").string()));
    EXPECT_FALSE(dvd::Mount((root / "beta.txt").string()));
    EXPECT_FALSE(dvd::Mount(""));
    EXPECT_FALSE(dvd::IsMounted());
    EXPECT_EQ(dvd::ConvertPathToEntrynum("beta.txt"), -1);
    dvd::Init(); // start-up mounts nothing
    EXPECT_FALSE(dvd::IsMounted());
}

// ---- Reads ----------------------------------------------------------------------------------------

TEST_F(DVDTest, ReadsZeroFillPastTheEndOfTheFile) {
    MountTree();
    dvd::FileInfo info;
    ASSERT_TRUE(dvd::Open("beta.txt", &info));
    // With 40 bytes in the file, {0, 64} gives 40 bytes and 24 zeros, {32, 32} gives 8 and 24,
    // {36, 64} gives 4 and 60, and {64, 32} starts past the end and gives zeros only. {0, 0}
    // succeeds with a result of 0 and leaves the buffer as it was.
    struct Case {
        int32_t offset;
        int32_t length;
    } cases[] = {{0, 64}, {32, 32}, {36, 64}, {64, 32}, {0, 0}};
    for (const Case& c : cases) {
        alignas(32) std::array<char, 128> buf;
        // The filler is neither zero nor a character of the file, so a byte the read left alone
        // differs from one it filled with zero. The longest request is 64 bytes, which leaves at
        // least 64 of filler behind it.
        buf.fill('\xCC');
        ASSERT_EQ(dvd::ReadPrio(&info, buf.data(), c.length, c.offset, 2), c.length) << c.offset;
        for (int32_t i = 0; i < c.length; ++i) {
            size_t at = static_cast<size_t>(c.offset + i);
            char want = at < kBeta.size() ? kBeta[at] : '\0';
            ASSERT_EQ(buf[static_cast<size_t>(i)], want) << c.offset << "+" << i;
        }
        EXPECT_EQ(buf[static_cast<size_t>(c.length)], '\xCC'); // nothing past the request
        EXPECT_EQ(info.state, dvd::kStateEnd);
    }
}

// The host file of an open entry stays open between its reads: reads of two files in turn each
// get their own file's bytes, and a file closed and opened again is read afresh from the host,
// with what was written to it meanwhile.
TEST_F(DVDTest, ReadsInTurnAndAfterReopeningGetTheRightBytes) {
    MountTree();
    dvd::FileInfo beta, zed;
    ASSERT_TRUE(dvd::Open("beta.txt", &beta));
    ASSERT_TRUE(dvd::Open("Alpha/zed.bin", &zed));
    alignas(32) std::array<char, 32> buf;
    // The second pass reads both files again after the drive has switched between them, so a read
    // position or host file left over from the other one would show.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(dvd::ReadPrio(&beta, buf.data(), 32, 0, 2), 32);
        EXPECT_EQ(std::string(buf.data(), 32), kBeta.substr(0, 32)) << pass;
        ASSERT_EQ(dvd::ReadPrio(&zed, buf.data(), 32, 0, 2), 32);
        EXPECT_EQ(std::string(buf.data(), 3), "zed") << pass;
        ASSERT_EQ(dvd::ReadPrio(&beta, buf.data(), 32, 32, 2), 32);
        EXPECT_EQ(std::string(buf.data(), 8), kBeta.substr(32)) << pass;
    }
    ASSERT_EQ(dvd::ReadPrio(&beta, buf.data(), 32, 0, 2), 32);
    ASSERT_TRUE(dvd::Close(&beta));
    // Same length, so the disc's file table still holds; new bytes on the host.
    Write("beta.txt", std::string(kBeta.size(), 'n'));
    ASSERT_TRUE(dvd::Open("beta.txt", &beta));
    ASSERT_EQ(dvd::ReadPrio(&beta, buf.data(), 32, 0, 2), 32);
    EXPECT_EQ(std::string(buf.data(), 32), std::string(32, 'n'));
    // Replaced by a new file of that name (a new host file, not the old one rewritten).
    ASSERT_TRUE(dvd::Close(&beta));
    // On a POSIX host a removed file lives on for whoever still has it open, so a host file kept
    // past Close would go on giving the 'n' bytes here.
    fs::remove(root / "beta.txt");
    Write("beta.txt", std::string(kBeta.size(), 'r'));
    ASSERT_TRUE(dvd::Open("beta.txt", &beta));
    ASSERT_EQ(dvd::ReadPrio(&beta, buf.data(), 32, 0, 2), 32);
    EXPECT_EQ(std::string(buf.data(), 32), std::string(32, 'r'));
    dvd::Close(&beta);
    dvd::Close(&zed);
}

TEST_F(DVDTest, AsyncReadCompletesThroughTheDispatcherAtAPollPoint) {
    MountTree();
    dvd::FileInfo info;
    OpenTagged("alpha/inner/deep.dat", info, 1);
    alignas(32) char buf[32] = {};
    ASSERT_TRUE(dvd::ReadAsyncPrio(&info, buf, 32, 0, Record, 2));
    EXPECT_TRUE(gDone.empty()); // never inside the call
    // This status query is itself the poll that performs the read and runs the callback, so it
    // already reports the final state and the list is filled on the next line.
    EXPECT_EQ(dvd::GetCommandBlockStatus(&info), dvd::kStateEnd);
    ASSERT_EQ(gDone.size(), 1u);
    // The result counts the whole request: deep.dat has 4 bytes, and the other 28 are zero fill.
    EXPECT_EQ(gDone[0].result, 32);
    EXPECT_EQ(info.transferred, 32);
    EXPECT_EQ(std::string(buf, 4), "deep");
    EXPECT_EQ(dvd::GetDriveStatus(), dvd::kStateEnd);
}

TEST_F(DVDTest, MaskedInterruptsHoldTheCompletionBack) {
    MountTree();
    dvd::FileInfo info;
    OpenTagged("beta.txt", info, 1);
    alignas(32) char buf[64];
    ASSERT_TRUE(dvd::ReadAsyncPrio(&info, buf, 64, 0, Record, 2));
    bool enabled = os::DisableInterrupts();
    // These queries are poll points too, but with interrupts masked the callback may not run, and
    // until it has run both the drive and the file count as busy.
    EXPECT_EQ(dvd::GetDriveStatus(), dvd::kStateBusy);
    EXPECT_EQ(dvd::GetFileInfoStatus(&info), dvd::kStateBusy);
    EXPECT_TRUE(gDone.empty());
    EXPECT_LT(dvd::ReadPrio(&info, buf, 64, 0, 2), 0); // would wait for ever
    // Restoring the interrupts is enough to deliver the completion; the check that follows does no
    // polling of its own.
    os::RestoreInterrupts(enabled);
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_EQ(dvd::GetDriveStatus(), dvd::kStateEnd);
}

TEST_F(DVDTest, OneReadCompletesPerPollLowestPriorityNumberFirst) {
    MountTree();
    dvd::FileInfo files[5];
    const char* paths[] = {"beta.txt", "config.ini", "_under.txt", "Alpha/a.cfg", "gamma.txt"};
    // Indexed like paths, and the tag is the index too. File 3 has priority 0 and goes first, then
    // files 1 and 2 with priority 1 in starting order, then file 4 with 2 and file 0 with 3.
    int32_t priorities[] = {3, 1, 1, 0, 2};
    alignas(32) char bufs[5][32];
    for (int i = 0; i < 5; ++i) {
        OpenTagged(paths[i], files[i], i);
        ASSERT_TRUE(dvd::ReadAsyncPrio(&files[i], bufs[i], 32, 0, Record, priorities[i]));
    }
    os::PollInterrupts();
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_EQ(dvd::GetDriveStatus(), dvd::kStateBusy); // a poll point too: the second read
    // Three reads are left at this point, one per poll. The limit of 10 makes a lost completion
    // fail the checks below instead of looping for ever.
    for (int i = 0; i < 10 && gDone.size() < 5; ++i) os::PollInterrupts();
    std::vector<intptr_t> order;
    for (const Done& d : gDone) order.push_back(d.tag);
    EXPECT_EQ(order, (std::vector<intptr_t>{3, 1, 2, 4, 0})); // FIFO among the two 1s
    EXPECT_EQ(dvd::GetDriveStatus(), dvd::kStateEnd);
}

// The parameter is the injected drive state. The class exists apart from DVDFailStateTest so that
// each suite can be run with its own set of states.
class DVDWaitStateTest : public DVDTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DVDWaitStateTest, ReadsWaitWhileTheDriveReportsTheStateAndResumeWhenCleared) {
    MountTree();
    dvd::FileInfo info;
    OpenTagged("beta.txt", info, 1);
    alignas(32) char buf[64];
    ASSERT_TRUE(dvd::ReadAsyncPrio(&info, buf, 64, 0, Record, 2));
    dvd::InjectDriveState(GetParam());
    // Each round polls twice, so six poll points pass without the read completing. The read has to
    // be asynchronous, since ReadPrio would not return while the state lasts.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dvd::GetDriveStatus(), GetParam());
        EXPECT_EQ(dvd::GetCommandBlockStatus(&info), GetParam());
    }
    EXPECT_TRUE(gDone.empty());
    dvd::InjectDriveState(dvd::kStateEnd);
    // Clearing the state does not start the read again by hand: the request stayed queued, and
    // this query is the poll that completes it.
    EXPECT_EQ(dvd::GetDriveStatus(), dvd::kStateEnd);
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_EQ(gDone[0].result, 64);
}

// The states in which the drive holds reads back and lets them go on later, as opposed to those
// that make them fail.
INSTANTIATE_TEST_SUITE_P(States, DVDWaitStateTest,
                         ::testing::Values(dvd::kStateCoverOpen, dvd::kStateNoDisk, dvd::kStateWrongDisk));

class DVDFailStateTest : public DVDTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DVDFailStateTest, ReadsFailAndTheDriveKeepsReportingTheStateUntilCleared) {
    MountTree();
    dvd::FileInfo a, b;
    OpenTagged("beta.txt", a, 1);
    OpenTagged("config.ini", b, 2);
    alignas(32) char buf[2][32];
    ASSERT_TRUE(dvd::ReadAsyncPrio(&a, buf[0], 32, 0, Record, 2));
    ASSERT_TRUE(dvd::ReadAsyncPrio(&b, buf[1], 32, 0, Record, 2));
    dvd::InjectDriveState(GetParam());
    // By the end of this one query both reads have failed. Failing is not spread over poll points
    // as successful reads are.
    EXPECT_EQ(dvd::GetDriveStatus(), GetParam());
    ASSERT_EQ(gDone.size(), 2u);
    EXPECT_LT(gDone[0].result, 0);
    EXPECT_LT(gDone[1].result, 0);
    EXPECT_EQ(a.state, GetParam());
    // The state outlives the reads it failed: a new read fails too instead of waiting, and the
    // state is still reported afterwards.
    EXPECT_LT(dvd::ReadPrio(&a, buf[0], 32, 0, 2), 0);
    EXPECT_EQ(dvd::GetDriveStatus(), GetParam());
    dvd::InjectDriveState(dvd::kStateEnd);
    // The file is still open after its failed reads, so it can be read again without another Open.
    EXPECT_EQ(dvd::ReadPrio(&a, buf[0], 32, 0, 2), 32);
}

INSTANTIATE_TEST_SUITE_P(States, DVDFailStateTest,
                         ::testing::Values(dvd::kStateRetry, dvd::kStateFatalError));

TEST_F(DVDTest, BadReadRequestsAreRefusedWithoutACallback) {
    MountTree();
    dvd::FileInfo open, closed, busy;
    OpenTagged("beta.txt", open, 1);
    OpenTagged("config.ini", busy, 2);
    alignas(32) char buf[64];
    // This read has to stay queued while the table below runs, as one row needs a file that is
    // busy.
    ASSERT_TRUE(dvd::ReadAsyncPrio(&busy, buf, 32, 0, Record, 2));
    // Each row breaks one rule and keeps the others, so a refusal can be put down to that rule.
    // The accepted read above uses tag 2, so a callback wrongly run for the file "open" would show
    // up as tag 1.
    struct Case {
        const char* what;
        dvd::FileInfo* info;
        void* buffer;
        int32_t length;
        int32_t offset;
        int32_t priority;
    } cases[] = {
        {"no file", nullptr, buf, 32, 0, 2},         {"not open", &closed, buf, 32, 0, 2},
        {"read under way", &busy, buf, 32, 0, 2},    {"null buffer", &open, nullptr, 32, 0, 2},
        {"negative length", &open, buf, -32, 0, 2},  {"length not a multiple of 32", &open, buf, 33, 0, 2},
        {"negative offset", &open, buf, 32, -4, 2},  {"offset not a multiple of 4", &open, buf, 32, 2, 2},
        {"priority too high", &open, buf, 32, 0, 4}, {"negative priority", &open, buf, 32, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(dvd::ReadAsyncPrio(c.info, c.buffer, c.length, c.offset, Record, c.priority)) << c.what;
    }
    EXPECT_LT(dvd::ReadPrio(&open, nullptr, 32, 0, 2), 0);
    // The query in the condition is the poll that drives the remaining read to its end, so the
    // empty body is intended.
    while (dvd::GetDriveStatus() != dvd::kStateEnd) {
    }
    ASSERT_EQ(gDone.size(), 1u); // only the good read
    EXPECT_EQ(gDone[0].tag, 2);

    // Unmounting makes a FileInfo opened on that disc unusable, though nobody closed it.
    dvd::Unmount();
    EXPECT_FALSE(dvd::ReadAsyncPrio(&open, buf, 32, 0, Record, 2));
}

TEST_F(DVDTest, CancelFailsAQueuedReadThroughItsCallback) {
    MountTree();
    dvd::FileInfo info;
    OpenTagged("beta.txt", info, 1);
    alignas(32) char buf[32];
    ASSERT_TRUE(dvd::ReadAsyncPrio(&info, buf, 32, 0, Record, 2));
    // There is no poll between starting and cancelling, so the read is surely still queued; once
    // performed, it could no longer be cancelled. The callback comes with the status query below.
    EXPECT_TRUE(dvd::Cancel(&info));
    EXPECT_EQ(dvd::GetCommandBlockStatus(&info), dvd::kStateCanceled);
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_EQ(gDone[0].result, dvd::kResultCanceled);
    EXPECT_TRUE(dvd::Cancel(&info)); // nothing left to cancel
}

// Covers both stages a read can be in when its file is closed: performed with the callback still
// waiting, and not yet performed. The priorities, 0 against 3, settle which file is in which stage
// after a single poll.
TEST_F(DVDTest, ClosingAFileDropsItsReadAndItsCallback) {
    MountTree();
    dvd::FileInfo queued, performed;
    OpenTagged("beta.txt", queued, 1);
    OpenTagged("config.ini", performed, 2);
    alignas(32) char buf[2][32];
    ASSERT_TRUE(dvd::ReadAsyncPrio(&performed, buf[1], 32, 0, Record, 0));
    ASSERT_TRUE(dvd::ReadAsyncPrio(&queued, buf[0], 32, 0, Record, 3));
    bool enabled = os::DisableInterrupts();
    os::PollInterrupts(); // performs the first read; its callback waits for the unmask
    EXPECT_TRUE(dvd::Close(&performed));
    EXPECT_TRUE(dvd::Close(&queued));
    os::RestoreInterrupts(enabled);
    EXPECT_EQ(dvd::GetDriveStatus(), dvd::kStateEnd);
    EXPECT_TRUE(gDone.empty());
}

TEST_F(DVDTest, UnmountFailsQueuedReads) {
    MountTree();
    dvd::FileInfo info;
    OpenTagged("beta.txt", info, 1);
    alignas(32) char buf[32];
    ASSERT_TRUE(dvd::ReadAsyncPrio(&info, buf, 32, 0, Record, 2));
    dvd::Unmount();
    // The failure is also reported through the dispatcher, so the list is checked only after a
    // poll.
    os::PollInterrupts();
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_LT(gDone[0].result, 0);
}

// ---- A disc in memory ----------------------------------------------------------------------------

// What a disc shows of one entry: its place in the table, its place on the disc and its bytes.
struct Seen {
    // The defaulted comparison covers all the fields, so two discs are equal only when names,
    // numbering, positions and bytes agree. A folder keeps startAddr 0 and no bytes, and a file
    // keeps next 0.
    std::string name;
    bool isDir;
    int32_t next;
    uint32_t startAddr;
    std::string bytes;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> SeeDisc() {
    std::vector<Seen> out;
    for (int32_t i = 0; dvd::EntryName(i); ++i) {
        Seen seen{dvd::EntryName(i), dvd::IsDirectory(i), 0, 0, {}};
        dvd::DirInfo dir;
        dvd::FileInfo info;
        if (dvd::FastOpenDir(i, &dir)) {
            seen.next = dir.next;
        } else if (dvd::FastOpen(i, &info)) {
            seen.startAddr = info.startAddr;
            alignas(32) std::array<char, 64> buf;
            EXPECT_EQ(dvd::ReadPrio(&info, buf.data(), 64, 0, 2), 64) << seen.name;
            seen.bytes.assign(buf.data(), info.length);
            dvd::Close(&info);
        }
        out.push_back(seen);
    }
    return out;
}

TEST_F(DVDTest, AMemoryDiscIsNumberedAndReadAsTheFolderDiscOfTheSameFiles) {
    fs::remove(root / "Empty"); // a memory disc makes folders only as its paths need them
    MountTree();
    const std::vector<Seen> folderDisc = SeeDisc();
    // The root, 2 folders and 8 files.
    ASSERT_EQ(folderDisc.size(), 11u);
    // Given in reverse order, with a leading "/" on one path: the disc's order is its own.
    std::vector<dvd::MemoryFile> files;
    // Inserting at the front reverses the list, so _under.txt ends up last and is the path that
    // gets the leading "/" on the next line.
    for (const TreeFile& f : kTree) files.insert(files.begin(), {f.path, Bytes(f.text)});
    files.back().path = "/" + files.back().path;
    ASSERT_TRUE(dvd::MountMemory(files));
    EXPECT_EQ(SeeDisc(), folderDisc);
    EXPECT_EQ(dvd::FileCount(), 8);
    EXPECT_EQ(dvd::FolderCount(), 2);
    EXPECT_EQ(dvd::ConvertPathToEntrynum("alpha/INNER/../zed.bin"), 6);
    EXPECT_STREQ(dvd::GameCode(), "KEDO"); // no identification file
    EXPECT_STREQ(dvd::MakerCode(), "01");
}

TEST_F(DVDTest, AMemoryDiscKeepsNamesApartByCaseAndTheLaterFileOfOnePath) {
    ASSERT_TRUE(dvd::MountMemory({{"Data/a.cfg", Bytes("first")},
                                  {"data/b.cfg", Bytes("b")},
                                  {"Data/A.cfg", Bytes("upper")},
                                  {"Data/a.cfg", Bytes("second")}}));
    // Folder names that differ only in case stay two folders, unlike an overlay's, which merge.
    // "Data" sorts before "data" by exact bytes. Start addresses go up in steps of 32: "upper" at
    // 0, "second" at 32, "b" at 64. The replaced "first" leaves no gap.
    const std::vector<Seen> expected = {{"", true, 6, 0, ""},
                                        {"Data", true, 4, 0, ""},
                                        {"A.cfg", false, 0, 0, "upper"},
                                        {"a.cfg", false, 0, 32, "second"},
                                        {"data", true, 6, 0, ""},
                                        {"b.cfg", false, 0, 64, "b"}};
    EXPECT_EQ(SeeDisc(), expected);
}

TEST_F(DVDTest, MemoryDiscRefusesPathsThatCannotNameAFile) {
    const std::string longName(256, 'n');
    // Each inner list is one disc. The pair "x" and "x/y" is given in both orders, because the
    // clash may be met either when the folder is needed or when the file is added.
    const std::vector<std::vector<std::string>> refused = {
        {""},     {"/"},      {"a//b"},          {"a/"},       {"./a"},     {"a/../b"},
        {"a/.."}, {longName}, {"d/" + longName}, {"x", "x/y"}, {"x/y", "x"}};
    for (const auto& paths : refused) {
        // A good disc is mounted first so that the check below shows the refused mount taking it
        // away, and not merely that nothing was mounted.
        ASSERT_TRUE(dvd::MountMemory({{"before", Bytes("b")}}));
        std::vector<dvd::MemoryFile> files;
        for (const std::string& p : paths) files.push_back({p, Bytes("v")});
        EXPECT_FALSE(dvd::MountMemory(files)) << paths.back().substr(0, 8);
        EXPECT_FALSE(dvd::IsMounted()); // the disc before is gone too
    }
    // The limit of 255 applies to one name and not to the whole path, which is 257 characters long
    // here.
    EXPECT_TRUE(dvd::MountMemory({{"x/" + std::string(255, 'n'), Bytes("v")}}));
}

TEST_F(DVDTest, SetMemoryFileGivesNewBytesAndMovesTheFilesAfterIt) {
    ASSERT_TRUE(dvd::MountMemory({{"a.bin", Bytes("x")}, {"b.bin", Bytes("yy")}, {"c/d.bin", Bytes("z")}}));
    dvd::FileInfo queued;
    OpenTagged("b.bin", queued, 1);
    alignas(32) char buf[32];
    ASSERT_TRUE(dvd::ReadAsyncPrio(&queued, buf, 32, 0, Record, 2));
    const std::string now = "now";
    ASSERT_TRUE(dvd::SetMemoryFile("b.bin", now.data(), now.size()));
    os::PollInterrupts(); // a read not yet performed reads the new bytes
    ASSERT_EQ(gDone.size(), 1u);
    // The count of 4 is needed to get the zero into the expected string. It shows that the bytes
    // after the new, shorter content are zero filled.
    EXPECT_EQ(std::string(buf, 4), std::string("now\0", 4));

    // The path matches without regard to case, but the entry keeps its name a.bin. Growing from 1
    // to 40 bytes takes two blocks of 32 instead of one, so b.bin moves from 32 to 64 and d.bin
    // from 64 to 96.
    ASSERT_TRUE(dvd::SetMemoryFile("/A.BIN", kBeta.data(), kBeta.size()));
    const std::vector<Seen> expected = {{"", true, 5, 0, ""},
                                        {"a.bin", false, 0, 0, kBeta},
                                        {"b.bin", false, 0, 64, "now"},
                                        {"c", true, 5, 0, ""},
                                        {"d.bin", false, 0, 96, "z"}};
    EXPECT_EQ(SeeDisc(), expected);
    // A null pointer is accepted together with size 0 and empties the file, which keeps its entry
    // and can still be opened.
    ASSERT_TRUE(dvd::SetMemoryFile("c/d.bin", nullptr, 0));
    dvd::FileInfo info;
    ASSERT_TRUE(dvd::Open("c/d.bin", &info));
    EXPECT_EQ(info.length, 0u);

    EXPECT_FALSE(dvd::SetMemoryFile("c", now.data(), now.size()));
    EXPECT_FALSE(dvd::SetMemoryFile("missing", now.data(), now.size()));
    MountTree();
    EXPECT_FALSE(dvd::SetMemoryFile("beta.txt", now.data(), now.size())); // a folder disc is the host's
    ASSERT_TRUE(dvd::Open("beta.txt", &info));
    EXPECT_EQ(info.length, kBeta.size());
}

} // namespace
