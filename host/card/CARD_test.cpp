/*
 * Checks the card library against real host folders: tests create, read, delete, format, pull and
 * damage cards, then look at result codes, file contents and the host files themselves. The
 * fixture gives each test a new temporary root with a blank card in slot A, which a test mounts
 * before it works on files. Callbacks append to one shared list that fills when a test polls the
 * interrupts. To prove what reached the host, a test resets the library, points it at the same
 * folder, mounts again and opens its files afresh. Kills in mid-write happen in a forked child,
 * which shares the folder but not the parent's memory.
 */
#include "host/card/CARD.h"

#include "host/dvd/DVD.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace card = host::card;
namespace fs = std::filesystem;

namespace {

// Callback results in the order they arrive, as (chan, result). It is a global because the
// library's Callback is a plain function pointer with no context argument. SetUp clears it, so
// counts start from zero in each test.
std::vector<std::pair<int32_t, int32_t>> gCalls;
void Record(int32_t chan, int32_t result) {
    gCalls.push_back({chan, result});
}

// Holds the temporary root and the work area that Mount needs. The work area is a member so that
// it outlives every mount made in the test body; TearDown resets the library before the object is
// destroyed.
class CardTest : public ::testing::Test {
protected:
    fs::path root;
    alignas(32) uint8_t work[card::kWorkAreaSize];

    // The resets come first because the dispatcher, the drive and the card library keep
    // process-wide state that an earlier test may have left behind. The card root is set last,
    // since the reset puts it back to the default folder, which would be the user's own saves.
    void SetUp() override {
        host::os::ResetForTests();
        host::dvd::ResetForTests();
        card::ResetForTests();
        gCalls.clear();
        // mkdtemp overwrites the six X characters in place, so it needs this writable string;
        // afterwards the string holds the real folder name.
        std::string templ = (fs::temp_directory_path() / "card_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        card::SetRootFolder(root.string());
    }
    void TearDown() override {
        // Forgets the mounted slots and any hook before their folder disappears, so nothing
        // carries over into the next test.
        card::ResetForTests();
        fs::remove_all(root);
    }

    // Mounts slot A and makes a file of `blocks` blocks holding `fill`.
    card::FileInfo MakeFile(const char* name, int blocks, uint8_t fill) {
        // The handle is returned by value and still open. The checks are EXPECT because gtest's
        // ASSERT can be used only in functions returning void; after a failure the caller
        // therefore carries on with whatever info holds.
        card::FileInfo info;
        EXPECT_EQ(card::Create(card::kSlotA, name, blocks * card::kSectorSize, &info), card::kResultReady);
        std::vector<uint8_t> bytes(blocks * card::kSectorSize, fill);
        EXPECT_EQ(card::Write(&info, bytes.data(), int32_t(bytes.size()), 0), card::kResultReady);
        return info;
    }
    std::vector<uint8_t> ReadAll(card::FileInfo& info) {
        // Sizes the buffer from the handle, so info must come from a successful Create or Open. A
        // default FileInfo has length 0 and would give an empty result.
        std::vector<uint8_t> bytes(std::size_t(info.length));
        EXPECT_EQ(card::Read(&info, bytes.data(), info.length, 0), card::kResultReady);
        return bytes;
    }
    // Stands in for a restart of the program: the reset drops the library's state, so the mount
    // has to rebuild it from the host folder. The root must be set again because the reset forgets
    // it. Handles from before this call should be reopened. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void Remount() {
        card::Unmount(card::kSlotA);
        card::ResetForTests();
        card::SetRootFolder(root.string());
        ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    }
};

} // namespace

TEST_F(CardTest, DefaultRootFollowsTheUserDataFolder) {
    // The function works on its arguments alone, so the test need not change the process
    // environment.
    EXPECT_EQ(card::DefaultRootFolder("/xdg", "/home/p"), "/xdg/kedo-card");
    EXPECT_EQ(card::DefaultRootFolder("relative", "/home/p"), "/home/p/.local/share/kedo-card");
    EXPECT_EQ(card::DefaultRootFolder(nullptr, "/home/p"), "/home/p/.local/share/kedo-card");
    EXPECT_EQ(card::DefaultRootFolder(nullptr, nullptr), ".local/share/kedo-card");
}

TEST_F(CardTest, SlotAHoldsABlankCardAndSlotBIsEmpty) {
    int32_t mbits = 0, sector = 0;
    EXPECT_EQ(card::ProbeEx(card::kSlotA, &mbits, &sector), card::kResultReady);
    EXPECT_EQ(mbits, 16);
    EXPECT_EQ(sector, 8192);
    EXPECT_EQ(card::ProbeEx(card::kSlotB, &mbits, &sector), card::kResultNoCard);
    EXPECT_FALSE(card::Probe(card::kSlotB));
    EXPECT_EQ(card::Mount(card::kSlotB, work, Record), card::kResultNoCard);
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    EXPECT_EQ(card::Check(card::kSlotA), card::kResultReady);
    int32_t bytes = 0, files = 0;
    EXPECT_EQ(card::FreeBlocks(card::kSlotA, &bytes, &files), card::kResultReady);
    // 16 Mbit * 128 KiB = 2 MiB, which is 256 blocks of 8 KiB; less the 5 system blocks, 251 are
    // free.
    EXPECT_EQ(bytes, 251 * 8192);
    EXPECT_EQ(files, 127);
}

TEST_F(CardTest, FilesSurviveARemountAndDeleteFreesTheirBlocks) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo info = MakeFile("profile", 2, 0xA5);
    uint8_t patch[4] = {1, 2, 3, 4};
    // Offset 8190 makes the four bytes straddle the sector boundary: 1 and 2 end the first block,
    // 3 and 4 begin the second. The reads at 8189 and 8194 below check that the bytes on either
    // side were not touched.
    ASSERT_EQ(card::Write(&info, patch, 4, 8190), card::kResultReady);
    card::Stat stat;
    ASSERT_EQ(card::GetStatus(card::kSlotA, info.fileNo, &stat), card::kResultReady);
    // The status is read first and changed in place, so the fields not under test go back with the
    // values they had.
    stat.iconAddr = 512;
    stat.commentAddr = 0;
    ASSERT_EQ(card::SetStatus(card::kSlotA, info.fileNo, &stat), card::kResultReady);
    EXPECT_EQ(card::Close(&info), card::kResultReady);

    Remount();
    card::FileInfo again;
    ASSERT_EQ(card::Open(card::kSlotA, "profile", &again), card::kResultReady);
    EXPECT_EQ(again.length, 2 * 8192);
    std::vector<uint8_t> bytes = ReadAll(again);
    EXPECT_EQ(bytes[0], 0xA5);
    EXPECT_EQ(bytes[8189], 0xA5);
    EXPECT_EQ(bytes[8190], 1);
    EXPECT_EQ(bytes[8193], 4);
    EXPECT_EQ(bytes[8194], 0xA5);
    ASSERT_EQ(card::GetStatus(card::kSlotA, again.fileNo, &stat), card::kResultReady);
    EXPECT_EQ(stat.iconAddr, 512u);
    // No disc was mounted in this test, so this is the game code the reset drive supplies and
    // Create stamps.
    EXPECT_EQ(std::memcmp(stat.gameName, "KEDO", 4), 0);

    int32_t freeBytes = 0, freeFiles = 0;
    card::FreeBlocks(card::kSlotA, &freeBytes, &freeFiles);
    // The file holds 2 of the 251 blocks. Patching it and setting its status must not have taken
    // more.
    EXPECT_EQ(freeBytes, 249 * 8192);
    EXPECT_EQ(card::Delete(card::kSlotA, "profile"), card::kResultReady);
    card::FreeBlocks(card::kSlotA, &freeBytes, &freeFiles);
    EXPECT_EQ(freeBytes, 251 * 8192);
    EXPECT_EQ(freeFiles, 127);
    EXPECT_EQ(card::Open(card::kSlotA, "profile", &again), card::kResultNoFile);
    EXPECT_EQ(card::Delete(card::kSlotA, "profile"), card::kResultNoFile);
}

TEST_F(CardTest, AccessOutsideTheFileIsRefused) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo info = MakeFile("f", 1, 0);
    uint8_t b[16] = {};
    // Starts inside the file but ends at 8184 + 16 = 8200, past its 8192 bytes. The whole request
    // is refused rather than shortened. A negative offset, below, is a fatal error and not a
    // limit.
    EXPECT_EQ(card::Read(&info, b, 16, 8192 - 8), card::kResultLimit);
    EXPECT_EQ(card::Write(&info, b, 16, 8192 - 8), card::kResultLimit);
    EXPECT_EQ(card::Read(&info, b, 16, -1), card::kResultFatalError);
    // Entries run from 0 to 126, so 127 is the first number out of range and a fatal error. Entry
    // 5 is in range but empty, which is the milder no file.
    EXPECT_EQ(card::FastOpen(card::kSlotA, 127, &info), card::kResultFatalError);
    EXPECT_EQ(card::FastOpen(card::kSlotA, 5, &info), card::kResultNoFile);
}

TEST_F(CardTest, OtherGamesFilesAreNotOurs) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo mine = MakeFile("save", 1, 1);
    // Put in another game's disc and make its file.
    fs::path disc = root / "disc";
    fs::create_directories(disc);
    // The stream is a temporary, so it is closed and its text written out by the end of this
    // statement, before the drive mounts the folder. The disc folder sits beside the slot folder,
    // not in it, and TearDown removes it with the root.
    std::ofstream(disc / ".disc-id") << "OTHR\n99\n";
    ASSERT_TRUE(host::dvd::Mount(disc.string()));
    card::FileInfo theirs = MakeFile("save", 1, 2);
    // Names are unique per game, not per card: creating a second "save" under the other disc
    // succeeds and must take a directory entry of its own.
    ASSERT_NE(theirs.fileNo, mine.fileNo);
    // Returns the drive to the state in which the first file was made, so this file's owner is the
    // current game again.
    host::dvd::ResetForTests();

    card::Stat stat;
    ASSERT_EQ(card::GetStatus(card::kSlotA, theirs.fileNo, &stat), card::kResultReady);
    EXPECT_EQ(std::memcmp(stat.gameName, "OTHR", 4), 0);
    card::FileInfo info;
    EXPECT_EQ(card::FastOpen(card::kSlotA, theirs.fileNo, &info), card::kResultNoPermission);
    EXPECT_EQ(card::FastDelete(card::kSlotA, theirs.fileNo), card::kResultNoPermission);
    // Two entries now share the name. Open must match the owner codes as well and find the first
    // game's entry.
    ASSERT_EQ(card::Open(card::kSlotA, "save", &info), card::kResultReady);
    EXPECT_EQ(info.fileNo, mine.fileNo);
}

TEST_F(CardTest, FormatEmptiesTheCard) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    MakeFile("a", 1, 1);
    MakeFile("b", 3, 1);
    ASSERT_EQ(card::FormatAsync(card::kSlotA, Record), card::kResultReady);
    // Ready from FormatAsync meant only that the call was accepted. Until the interrupts are
    // polled, the slot reports busy and other calls such as Check are turned away.
    EXPECT_EQ(card::GetResultCode(card::kSlotA), card::kResultBusy);
    EXPECT_EQ(card::Check(card::kSlotA), card::kResultBusy);
    host::os::PollInterrupts();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].second, card::kResultReady);
    int32_t freeBytes = 0, freeFiles = 0;
    card::FreeBlocks(card::kSlotA, &freeBytes, &freeFiles);
    EXPECT_EQ(freeFiles, 127);
    // The list of files could be empty in memory alone; mounting again shows that the format
    // reached the host folder.
    Remount();
    card::FileInfo info;
    EXPECT_EQ(card::Open(card::kSlotA, "a", &info), card::kResultNoFile);
}

TEST_F(CardTest, CardsOfOtherKindsTable) {
    // One card to insert and the results it should give. The sector size is compared only when the
    // probe is ready, so the 0 for the wrong device is just a filler.
    struct Case {
        card::CardSpec spec;
        int32_t probe;
        int32_t sector;
        int32_t mount;
    };
    const Case cases[] = {
        {{16, 16384, false, false}, card::kResultReady, 16384, card::kResultReady},
        {{16, 8192, true, false}, card::kResultReady, 8192, card::kResultEncoding},
        {{16, 8192, false, true}, card::kResultWrongDevice, 0, card::kResultWrongDevice},
    };
    for (const Case& c : cases) {
        card::InsertCard(card::kSlotB, c.spec);
        int32_t mbits = 0, sector = 0;
        EXPECT_EQ(card::ProbeEx(card::kSlotB, &mbits, &sector), c.probe);
        if (c.probe == card::kResultReady) {
            EXPECT_EQ(sector, c.sector);
        }
        EXPECT_EQ(card::Mount(card::kSlotB, work, Record), c.mount);
        if (c.mount == card::kResultEncoding) {
            // Mounted all the same; a format makes it this region's card.
            EXPECT_EQ(card::Check(card::kSlotB), card::kResultEncoding);
            EXPECT_EQ(card::Format(card::kSlotB), card::kResultReady);
            EXPECT_EQ(card::Check(card::kSlotB), card::kResultReady);
        }
        // Frees the slot and the shared work area for the next card. The wrong-device case never
        // mounted, so the result is not checked.
        card::Unmount(card::kSlotB);
    }
}

TEST_F(CardTest, PullingTheCardPostsRemovalAndUnmounts) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo info = MakeFile("f", 1, 7);
    card::RemoveCard(card::kSlotA);
    EXPECT_TRUE(gCalls.empty()); // runs at the next poll point, like an interrupt
    host::os::PollInterrupts();
    ASSERT_EQ(gCalls.size(), 1u);
    // The removal callback gets no card as its result, with the slot that lost it.
    EXPECT_EQ(gCalls[0], std::make_pair(card::kSlotA, card::kResultNoCard));
    EXPECT_FALSE(card::Probe(card::kSlotA));
    uint8_t b[4];
    // The handle was opened before the pull. It must stop working with the mount, even though its
    // fields still look like those of an open file.
    EXPECT_EQ(card::Read(&info, b, 4, 0), card::kResultNoCard);
    EXPECT_EQ(card::Check(card::kSlotA), card::kResultNoCard);
    card::ReinsertCard(card::kSlotA);
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    ASSERT_EQ(card::Open(card::kSlotA, "f", &info), card::kResultReady);
    EXPECT_EQ(ReadAll(info)[0], 7);
}

TEST_F(CardTest, CardPulledDuringAnAsynchronousWriteKeepsTheOldContents) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo info = MakeFile("f", 1, 0x11);
    std::vector<uint8_t> fresh(8192, 0x22);
    ASSERT_EQ(card::WriteAsync(&info, fresh.data(), 8192, 0, Record), card::kResultReady);
    // The write has been accepted but not carried out, as no poll has run yet. Pulling the card
    // now must make it fail without storing anything.
    card::RemoveCard(card::kSlotA);
    host::os::PollInterrupts();
    // The removal and the failed write are both reported.
    ASSERT_EQ(gCalls.size(), 2u);
    // Both callbacks report the same code, so these checks fix how many there are and what they
    // say, not which came first.
    EXPECT_EQ(gCalls[0].second, card::kResultNoCard);
    EXPECT_EQ(gCalls[1].second, card::kResultNoCard);
    card::ReinsertCard(card::kSlotA);
    Remount();
    ASSERT_EQ(card::Open(card::kSlotA, "f", &info), card::kResultReady);
    EXPECT_EQ(ReadAll(info), std::vector<uint8_t>(8192, 0x11));
}

TEST_F(CardTest, ProcessKilledMidWriteLeavesTheOldFileIntact) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo info = MakeFile("f", 2, 0x33);
    // The child gets a copy of the mounted library and the open handle, but works on the same host
    // folder. It must leave through _exit: returning would run TearDown in the child and delete
    // the folder the parent is still testing.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        card::SetTornWriteHook([] { _exit(9); });
        std::vector<uint8_t> fresh(2 * 8192, 0x44);
        card::Write(&info, fresh.data(), int32_t(fresh.size()), 0);
        _exit(0); // not reached: the hook ends the process half way through the write
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 9 can come only from the hook and 0 only from the line after the write, so this proves the
    // write really was interrupted.
    EXPECT_EQ(WEXITSTATUS(status), 9);
    Remount();
    ASSERT_EQ(card::Open(card::kSlotA, "f", &info), card::kResultReady);
    EXPECT_EQ(ReadAll(info), std::vector<uint8_t>(2 * 8192, 0x33));
    EXPECT_EQ(card::Check(card::kSlotA), card::kResultReady);
}

TEST_F(CardTest, ChosenWriteCutAfterChosenBytes) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo info = MakeFile("f", 2, 0x33);
    const std::vector<uint8_t> fresh(2 * 8192, 0x44);
    // The hook is a plain function pointer, so its lambda cannot capture. The file number has to
    // reach it through a variable with static storage.
    static int32_t sFileNo;
    sFileNo = info.fileNo;
    // Replacing: the second write stops with 100 bytes in its new file; the old file stands.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        card::SetTornWriteHook(2, 100, card::TornMode::kReplace, [] {
            char name[16];
            // The exit status is the only thing the child reports, and it keeps just 8 bits, so
            // the hook sends the new file's size divided by 10: 100 bytes give 10. A complete file
            // of 16384 bytes would give 1638, seen as 102.
            std::snprintf(name, sizeof name, "%04d.dat.new", int(sFileNo));
            _exit(int(fs::file_size(fs::path(card::RootFolder()) / "A" / name) / 10));
        });
        card::Write(&info, fresh.data(), 8, 0); // the first write goes through whole
        card::Write(&info, fresh.data(), int32_t(fresh.size()), 0);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
    Remount();
    ASSERT_EQ(card::Open(card::kSlotA, "f", &info), card::kResultReady);
    std::vector<uint8_t> expected(2 * 8192, 0x33);
    // The child's first write replaced 8 bytes and was completed before the kill; the second left
    // nothing in the old file. So 8 bytes are new and the rest keep the old fill.
    std::fill(expected.begin(), expected.begin() + 8, 0x44);
    EXPECT_EQ(ReadAll(info), expected);

    // In place: the first write puts 8192 bytes over the file's start and the card is pulled.
    card::SetTornWriteHook(1, 8192, card::TornMode::kInPlace, nullptr);
    EXPECT_EQ(card::Write(&info, fresh.data(), int32_t(fresh.size()), 0), card::kResultNoCard);
    EXPECT_FALSE(card::Probe(card::kSlotA));
    card::ReinsertCard(card::kSlotA);
    Remount();
    ASSERT_EQ(card::Open(card::kSlotA, "f", &info), card::kResultReady);
    // Unlike the replacing mode, this one leaves a mixed file: the first 8192 bytes are new, the
    // second block is still old. The card mounts as ready all the same, because the data's
    // contents are not what Mount judges here.
    std::fill(expected.begin(), expected.begin() + 8192, 0x44);
    EXPECT_EQ(ReadAll(info), expected);
}

TEST_F(CardTest, InjectedIOErrorsChangeNothing) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo info = MakeFile("f", 1, 0x55);
    // Three errors for three failing calls: each call must give up at its first failed operation.
    // If one used up two, the Delete below would succeed.
    card::InjectIOErrors(card::kSlotA, 3);
    std::vector<uint8_t> fresh(8192, 0x66);
    EXPECT_EQ(card::Write(&info, fresh.data(), 8192, 0), card::kResultIOError);
    card::FileInfo other;
    EXPECT_EQ(card::Create(card::kSlotA, "g", 8192, &other), card::kResultIOError);
    EXPECT_EQ(card::Delete(card::kSlotA, "f"), card::kResultIOError);
    EXPECT_EQ(card::GetResultCode(card::kSlotA), card::kResultIOError);
    Remount();
    ASSERT_EQ(card::Open(card::kSlotA, "f", &info), card::kResultReady);
    EXPECT_EQ(ReadAll(info), std::vector<uint8_t>(8192, 0x55));
    EXPECT_EQ(card::Open(card::kSlotA, "g", &other), card::kResultNoFile);
}

TEST_F(CardTest, DamagedStatusRecordIsReportedAndLeftAlone) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo good = MakeFile("good", 1, 0x77);
    card::FileInfo bad = MakeFile("bad", 1, 0x88);
    char name[16];
    std::snprintf(name, sizeof name, "%04d.sta", int(bad.fileNo));
    fs::path record = root / "A" / name;
    {
        // Opening for both input and output keeps the existing contents; output alone would
        // truncate the record. One byte at offset 10 changes and the size stays the same, so the
        // damage must be noticed from the contents.
        std::fstream f(record, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(10);
        f.put('X');
    }
    std::snprintf(name, sizeof name, "%04d.dat", int(bad.fileNo));
    auto dataBefore = fs::file_size(root / "A" / name);
    // The steps of Remount are written out because that helper insists on a ready result, and
    // broken is expected here.
    card::Unmount(card::kSlotA);
    card::ResetForTests();
    card::SetRootFolder(root.string());
    EXPECT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultBroken);
    EXPECT_EQ(card::Check(card::kSlotA), card::kResultBroken);
    card::Stat stat;
    EXPECT_EQ(card::GetStatus(card::kSlotA, bad.fileNo, &stat), card::kResultBroken);
    EXPECT_EQ(card::FastDelete(card::kSlotA, bad.fileNo), card::kResultBroken);
    // The intact file is still there and its neighbour's blocks stay reserved.
    ASSERT_EQ(card::Open(card::kSlotA, "good", &good), card::kResultReady);
    EXPECT_EQ(ReadAll(good)[0], 0x77);
    int32_t freeBytes = 0, freeFiles = 0;
    card::FreeBlocks(card::kSlotA, &freeBytes, &freeFiles);
    // Both files still count: 251 - 2 = 249 blocks and 127 - 2 = 125 entries. Treating the damaged
    // entry as empty would let a later file take its place.
    EXPECT_EQ(freeBytes, 249 * 8192);
    EXPECT_EQ(freeFiles, 125);
    // Nothing new is laid out on a broken card until it is formatted; its files stay as they are.
    const auto filesBefore = std::distance(fs::directory_iterator(root / "A"), fs::directory_iterator());
    card::FileInfo fresh;
    EXPECT_EQ(card::Create(card::kSlotA, "fresh", 8192, &fresh), card::kResultBroken);
    // The refused Create must not leave a host file behind, not even a partial one. Below, name
    // still holds the damaged file's data name, so its size is compared with the one taken before
    // the mount.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "A"), fs::directory_iterator()), filesBefore);
    EXPECT_TRUE(fs::exists(record));
    EXPECT_EQ(fs::file_size(root / "A" / name), dataBefore);
    ASSERT_EQ(card::Format(card::kSlotA), card::kResultReady);
    EXPECT_EQ(card::Create(card::kSlotA, "fresh", 8192, &fresh), card::kResultReady);
}

// A folder where one of the card's files belongs is a damaged card or file, never a crash.
TEST_F(CardTest, FolderInPlaceOfACardFileIsDamage) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo good = MakeFile("good", 1, 0x77);
    card::FileInfo victim = MakeFile("victim", 1, 0x88);
    card::Unmount(card::kSlotA);
    char name[16];
    // Each round damages one of the victim's two host files and puts it back at the end, so the
    // second round starts from a sound card.
    for (const char* ext : {"sta", "dat"}) {
        std::snprintf(name, sizeof name, "%04d.%s", int(victim.fileNo), ext);
        fs::path file = root / "A" / name;
        fs::path saved = root / "saved";
        fs::rename(file, saved);
        fs::create_directory(file);
        card::ResetForTests();
        card::SetRootFolder(root.string());
        EXPECT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultBroken) << ext;
        card::Stat stat;
        EXPECT_EQ(card::GetStatus(card::kSlotA, victim.fileNo, &stat), card::kResultBroken) << ext;
        ASSERT_EQ(card::Open(card::kSlotA, "good", &good), card::kResultReady) << ext;
        card::Unmount(card::kSlotA);
        // Removes a folder only if it is empty and throws otherwise, so the round also fails if
        // the library put something inside.
        fs::remove(file);
        fs::rename(saved, file);
    }
    // Last, the same swap is made for the card's own file instead of a single entry's. Now the
    // probe already says broken, before any mount, and it accepts null for the sizes the caller
    // does not want.
    fs::rename(root / "A" / "card.bin", root / "card.bin");
    fs::create_directory(root / "A" / "card.bin");
    card::ResetForTests();
    card::SetRootFolder(root.string());
    EXPECT_EQ(card::ProbeEx(card::kSlotA, nullptr, nullptr), card::kResultBroken);
    EXPECT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultBroken);
}

TEST_F(CardTest, MountRemovesNewFilesThatAWriteCutShortLeft) {
    ASSERT_EQ(card::Mount(card::kSlotA, work, Record), card::kResultReady);
    card::FileInfo info = MakeFile("f", 1, 0x33);
    char name[16];
    std::snprintf(name, sizeof name, "%04d.dat.new", int(info.fileNo));
    // Plants the leftovers by hand, one for a data file and one for the card's own file, under the
    // names a replacement uses before its rename. Mount must delete them and keep the complete old
    // file, whose contents are checked at the end.
    std::ofstream(root / "A" / name) << "half";
    std::ofstream(root / "A" / "card.bin.new") << "half";
    Remount();
    EXPECT_FALSE(fs::exists(root / "A" / name));
    EXPECT_FALSE(fs::exists(root / "A" / "card.bin.new"));
    ASSERT_EQ(card::Open(card::kSlotA, "f", &info), card::kResultReady);
    EXPECT_EQ(ReadAll(info), std::vector<uint8_t>(8192, 0x33));
}
