/*
 * Runs MemCardGC against the host card library, with the cards kept in a temporary folder made for
 * each test. The fixture resets the disc and card state, points the library at that folder and
 * deletes it afterwards. Tests reach the device through its public calls and set up awkward cases
 * behind its back: files of other games, odd cards, a pulled card, a spoiled record. A pulled card
 * is reported to the device when a test calls PollInterrupts, which lets the tests look at the
 * state before and after.
 */
#include "platform/card/MemCardGC.h"

#include "host/card/CARD.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace card = host::card;
namespace fs = std::filesystem;

namespace {

class MemCardTest : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        host::os::SetDeterministic(true);
        host::dvd::ResetForTests();
        card::ResetForTests();
        std::string templ = (fs::temp_directory_path() / "memcard_test_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so root can be taken from the string only
        // after this call.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        card::SetRootFolder(root.string());
        MemCardGC::InitSaveSystem();
    }
    void TearDown() override {
        card::ResetForTests();
        fs::remove_all(root);
    }

    // Makes a file belonging to the game `game`/`maker` straight through the card library.
    void MakeForeignFile(const char* name, const char* game, const char* maker) {
        fs::path disc = root / (std::string("disc_") + game);
        fs::create_directories(disc);
        // The library marks a new file with the codes of the mounted disc, so a disc folder with
        // the wanted identity is mounted before the file is created.
        std::ofstream(disc / ".disc-id") << game << "\n" << maker << "\n";
        ASSERT_TRUE(host::dvd::Mount(disc.string()));
        // One static buffer serves every call, because the card is unmounted again before the
        // function returns.
        alignas(32) static uint8_t work[card::kWorkAreaSize];
        ASSERT_EQ(card::Mount(card::kSlotA, work, nullptr), card::kResultReady);
        card::FileInfo info;
        ASSERT_EQ(card::Create(card::kSlotA, name, card::kSectorSize, &info), card::kResultReady);
        card::Unmount(card::kSlotA);
        // Puts the default disc identity back, so the device under test does not list files as the
        // foreign game.
        host::dvd::ResetForTests();
    }
};

} // namespace

// Each row holds the library's result and then the expected program code. The last three rows have
// no case in the switch and test the default.
TEST(MemCardGCCodes, CardLibraryResultsMapOntoProgramCodes) {
    const int table[][2] = {{0, 0},     {-1, -1},   {-2, -11},    {-3, -12},   {-4, -20},  {-5, -255},
                            {-6, -13},  {-7, -21},  {-8, -30},    {-9, -14},   {-10, -22}, {-11, -25},
                            {-12, -23}, {-13, -16}, {-128, -255}, {-14, -254}, {1, -254},  {-127, -254}};
    for (const auto& row : table) EXPECT_EQ(MemCardGC::ConvertResultCode(row[0]), row[1]) << row[0];
}

TEST_F(MemCardTest, UnboundDeviceAndEmptySlot) {
    MemCardGC device;
    EXPECT_EQ(device.GetChannel(), -1);
    EXPECT_EQ(device.GetKind(), 1);
    EXPECT_FALSE(device.IsMounted());
    EXPECT_EQ(device.Done(), 0);
    // No test card was put in slot B, so Init stops at the probe, before any mount.
    EXPECT_EQ(device.Init(1), MemCardGC::kNoCard);
    EXPECT_FALSE(device.IsMounted());
    EXPECT_FALSE(device.IsPresent());
}

TEST_F(MemCardTest, MountsCreatesWritesReadsAndDeletes) {
    MemCardGC device;
    ASSERT_EQ(device.Init(0), 0);
    EXPECT_TRUE(device.IsMounted());
    EXPECT_EQ(MemCardGC::sActiveCards[0], &device);
    EXPECT_EQ(device.GetSectorSize(), 8192u);
    EXPECT_EQ(device.GetCardSize(), 16u << 23);
    // An empty card offers 251 sectors of 8192 bytes, 2,056,192 in all; the delete and format
    // checks expect this same figure back.
    EXPECT_EQ(device.GetFreeBytes(), 251u * 8192u);
    EXPECT_EQ(device.GetNumFreeFiles(), 127);
    EXPECT_NE(device.GetWorkArea(), nullptr);

    SaveFile* file = nullptr;
    ASSERT_EQ(device.OpenFile("profile1", &file, true, 2 * 8192), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->GetName(), "profile1");
    EXPECT_EQ(file->GetLength(), 2 * 8192);
    EXPECT_EQ(device.GetNumFreeFiles(), 126);
    auto* gc = static_cast<SaveFileGC*>(file);
    std::vector<unsigned char> data(2 * 8192);
    // The bytes step by 7 and wrap at 256 (index 37 gives 259, stored as 3), so neighbouring bytes
    // differ and a slightly shifted read shows up.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    ASSERT_EQ(gc->Write(data.data(), int(data.size()), false, false), 0);
    gc->GetStat().iconAddr = 0;
    EXPECT_EQ(device.WriteIconInfo(file), 0);
    EXPECT_EQ(gc->Close(), 0);

    // Listing makes a new object from the card's own record, so the checks below prove that the
    // data and the icon address really reached the card.
    ASSERT_EQ(device.ListFiles(), 0);
    ASSERT_EQ(device.GetFiles().GetCount(), 1);
    SaveFile* listed = device.FindFile("profile1");
    ASSERT_NE(listed, nullptr);
    // A name must match in full; a leading part of it finds nothing.
    EXPECT_EQ(device.FindFile("profile"), nullptr);
    ASSERT_EQ(device.OpenFile(listed), 0);
    std::vector<unsigned char> back(data.size());
    ASSERT_EQ(static_cast<SaveFileGC*>(listed)->Read(back.data(), int(back.size()), false), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(static_cast<SaveFileGC*>(listed)->GetStat().iconAddr, 0u);

    unsigned long long serial = 0;
    EXPECT_EQ(device.GetSerialNum(&serial), 0);
    EXPECT_NE(serial, 0u);

    EXPECT_EQ(device.DeleteFile("nothing"), MemCardGC::kFileNotFound);
    // This destroys the object behind listed, so that pointer must not be used from here on.
    ASSERT_EQ(device.DeleteFile("profile1"), 0);
    EXPECT_EQ(device.GetFiles().GetCount(), 0);
    EXPECT_EQ(device.GetFreeBytes(), 251u * 8192u);
    EXPECT_EQ(device.Done(), 0);
    EXPECT_EQ(device.GetWorkArea(), nullptr);
}

TEST_F(MemCardTest, CreatingAnExistingFileOpensTheListedOne) {
    MemCardGC device;
    ASSERT_EQ(device.Init(0), 0);
    SaveFile* first = nullptr;
    ASSERT_EQ(device.OpenFile("save", &first, true, 8192), 0);
    SaveFile* again = nullptr;
    // The second create finds the name on the card and falls back to the list, hence the same
    // object.
    EXPECT_EQ(device.OpenFile("save", &again, true, 8192), 0);
    EXPECT_EQ(again, first);
    // A device that has not listed the card does not know the file: not found, null out.
    MemCardGC fresh;
    ASSERT_EQ(fresh.Init(0), 0);
    // Starting from a non-null pointer proves that OpenFile itself writes the null.
    SaveFile sentinel;
    SaveFile* out = &sentinel;
    EXPECT_EQ(fresh.OpenFile("save", &out, true, 8192), MemCardGC::kFileNotFound);
    EXPECT_EQ(out, nullptr);
    SaveFile* tooBig = &sentinel;
    // 300 sectors are more than the 251 of an empty card, so the create fails for lack of space.
    EXPECT_EQ(fresh.OpenFile("huge", &tooBig, true, 300 * 8192), MemCardGC::kNoSpace);
    EXPECT_EQ(tooBig, nullptr);
}

TEST_F(MemCardTest, ListsOnlyThisGamesFiles) {
    MakeForeignFile("theirs", "OTHR", "01");
    // Same game code but another maker: the file is left out only if both codes are compared.
    MakeForeignFile("theirs too", "KEDO", "02");
    MakeForeignFile("ours", "KEDO", "01");
    MemCardGC device;
    ASSERT_EQ(device.Init(0), 0);
    ASSERT_EQ(device.ListFiles(), 0);
    ASSERT_EQ(device.GetFiles().GetCount(), 1);
    EXPECT_STREQ(device.GetFiles().GetFirst()->GetValue()->GetName(), "ours");
    EXPECT_EQ(device.DeleteFile("theirs"), MemCardGC::kFileNotFound);
    // Listing twice keeps one entry per file.
    ASSERT_EQ(device.ListFiles(), 0);
    EXPECT_EQ(device.GetFiles().GetCount(), 1);
}

TEST_F(MemCardTest, FormatEmptiesListAndCard) {
    MemCardGC device;
    ASSERT_EQ(device.Init(0), 0);
    SaveFile* file = nullptr;
    // Takes three sectors first, so that the full 251 after the format shows they were given back.
    ASSERT_EQ(device.OpenFile("a", &file, true, 3 * 8192), 0);
    ASSERT_EQ(device.Format(false), 0);
    EXPECT_EQ(device.GetFiles().GetCount(), 0);
    EXPECT_EQ(device.GetFreeBytes(), 251u * 8192u);
    ASSERT_EQ(device.ListFiles(), 0);
    EXPECT_EQ(device.GetFiles().GetCount(), 0);
}

TEST_F(MemCardTest, CardsThatAreNotPlainTable) {
    struct Case {
        card::CardSpec spec;
        int init;
        bool mounted;
    };
    // The first card fails the sector size comparison before any mount. The second stays mounted
    // despite its error, and the third ends with neither a mount nor a work area.
    const Case cases[] = {
        {{16, 16384, false, false}, MemCardGC::kBadSectorSize, false},
        {{16, 8192, true, false}, MemCardGC::kWrongRegion, true},
        {{16, 8192, false, true}, MemCardGC::kWrongDevice, false},
    };
    for (const Case& c : cases) {
        card::InsertCard(card::kSlotB, c.spec);
        // Made inside the loop, so its destructor unmounts the card before the next one is
        // inserted.
        MemCardGC device;
        EXPECT_EQ(device.Init(1), c.init);
        EXPECT_EQ(device.IsMounted(), c.mounted);
        EXPECT_EQ(device.GetWorkArea() != nullptr, c.mounted);
        if (c.mounted) {
            // The failed check leaves no space to offer.
            EXPECT_EQ(device.GetFreeBytes(), 0u);
            EXPECT_EQ(device.GetNumFreeFiles(), 0);
        }
    }
}

TEST_F(MemCardTest, PullingTheCardUnmountsTheDevice) {
    MemCardGC device;
    ASSERT_EQ(device.Init(0), 0);
    EXPECT_EQ(device.GetStatus(), 0);
    card::RemoveCard(card::kSlotA);
    // Still mounted until the removal interrupt runs: the quick probe finds no card.
    EXPECT_EQ(device.GetStatus(), MemCardGC::kNoCard);
    host::os::PollInterrupts();
    EXPECT_FALSE(device.IsMounted());
    EXPECT_FALSE(device.IsPresent());
    EXPECT_EQ(device.GetWorkArea(), nullptr);
    EXPECT_EQ(MemCardGC::sActiveCards[0], nullptr);
    EXPECT_EQ(device.GetStatus(), MemCardGC::kNoCard);
    SaveFile* out = nullptr;
    // OpenFile does not look at the mounted flag; the code comes from the library's own create
    // call.
    EXPECT_EQ(device.OpenFile("x", &out, true, 8192), MemCardGC::kNoCard);
    card::ReinsertCard(card::kSlotA);
    EXPECT_EQ(device.GetStatus(), 0);
    EXPECT_TRUE(device.IsPresent());
    // GetStatus only marked the card present again, so the device needs this Init to be mounted.
    EXPECT_EQ(device.Init(0), 0);
}

TEST_F(MemCardTest, CardSwappedBeforeTheRemovalRunsReadsAsANewCard) {
    MemCardGC device;
    ASSERT_EQ(device.Init(0), 0);
    card::RemoveCard(card::kSlotA);
    // This call must come while the card is out: it records the absence that makes the next one
    // answer kNewCard.
    EXPECT_EQ(device.GetStatus(), MemCardGC::kNoCard);
    card::ReinsertCard(card::kSlotA);
    EXPECT_EQ(device.GetStatus(), MemCardGC::kNewCard); // back, but maybe another card
    EXPECT_EQ(device.GetStatus(), 0);
    host::os::PollInterrupts(); // the pull is still reported: the device must mount again
    EXPECT_FALSE(device.IsMounted());
    EXPECT_EQ(device.Init(0), 0);
}

TEST_F(MemCardTest, DamagedStatusRecordLeavesTheCardUntouched) {
    {
        MemCardGC device;
        ASSERT_EQ(device.Init(0), 0);
        SaveFile* a = nullptr;
        SaveFile* b = nullptr;
        ASSERT_EQ(device.OpenFile("good", &a, true, 8192), 0);
        ASSERT_EQ(device.OpenFile("bad", &b, true, 8192), 0);
        char name[16];
        // Status records are named after the file number, so number 1 gives 0001.sta in slot A's
        // folder.
        std::snprintf(name, sizeof name, "%04d.sta", int(b->GetFileNum()));
        std::ofstream(root / "A" / name, std::ios::binary | std::ios::trunc) << "garbage";
        device.Done();
    }
    // The first device is gone by now, so its destructor cannot disturb the library after the
    // reset. The root is set again so that the second device reads the spoiled folder.
    card::ResetForTests();
    card::SetRootFolder(root.string());
    MemCardGC device;
    EXPECT_EQ(device.Init(0), MemCardGC::kDamaged);
    EXPECT_TRUE(device.IsMounted());
    // The damaged card is still mounted, so listing works and leaves out only the file whose
    // record is spoiled.
    ASSERT_EQ(device.ListFiles(), 0);
    ASSERT_EQ(device.GetFiles().GetCount(), 1);
    EXPECT_STREQ(device.GetFiles().GetFirst()->GetValue()->GetName(), "good");
    EXPECT_EQ(device.DeleteFile("bad"), MemCardGC::kFileNotFound);
}
