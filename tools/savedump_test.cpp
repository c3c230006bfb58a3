// savedump reads save images and card slots without writing and says what each copy holds.
#include "tools/RunTool_test.h"

#include <cstring>

#include "game/shell/SaveGameManager.h"
#include "game/shell/SaveImage.h"
#include "host/card/CARD.h"

namespace {

// Runs the savedump tool on saves made up in the test's own folder and checks its printed text and
// exit status. Image builds a complete save from profiles that a function such as Ace fills in;
// the tests then store it whole, with a bit flipped or cut short, either as plain files or through
// the card library as a slot's two copies.
class SaveDumpTest : public tooltest::ToolFolderTest {
protected:
    SaveDumpTest() : ToolFolderTest("kedo-savedump") {}

    // The profiles start zeroed, so slots that fill leaves alone come out as empty in the
    // printout.
    static std::string Image(void (*fill)(PlayerProfile::tProfile (&)[PlayerProfile::kSlots])) {
        PlayerProfile::tProfile profiles[PlayerProfile::kSlots] = {};
        fill(profiles);
        std::string bytes(SaveImage::kImageBytes, '\0');
        SaveImage::Build(reinterpret_cast<uint8_t*>(bytes.data()), u"Title", u"Data", {}, profiles);
        return bytes;
    }
};

void Ace(PlayerProfile::tProfile (&p)[PlayerProfile::kSlots]) {
    p[0].name[0] = 'A', p[0].name[1] = 'C', p[0].name[2] = 'E';
    p[0].gameOpt = {1, 1, 1, 0, 2, 0};
    p[0].soundOpt = {12, 11, 10, 1};
    p[0].curMission = 1;
    p[0].missions[0] = {1, 5, 2, 0, 3, 1};
    // Unlocked but never played, so this mission is listed on the strength of its unlocked mark
    // alone.
    p[0].missions[1] = {1, 0, 0, 0, 0, 0};
    p[0].bonusBits = 0x1F;
    // Exactly representable and halfway between two tenths; the expected text has it rounded to
    // the even one, 61.2.
    p[0].totalTime = 61.25f;
    // Must come last, since the record's CRC has to match the fields set above for the slot to
    // print "crc ok".
    p[0].StoreCRC();
}

} // namespace

TEST_F(SaveDumpTest, PrintsEachCopyAndItsProfiles) {
    std::string image = Image(Ace);
    Put("good.sav", image);
    const Run run = Tool(KEDO_SAVEDUMP, "good.sav");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "good.sav: 24576 bytes, crc ok, block 1520, loads\n"
              "slot 0 \"ACE\" crc ok mission 1 map 0 difficulty 2 options 1 1 1 0 2 0 sound 12 11 10 1 "
              "bonus 0x1f time 61.2\n"
              "mission 0 unlocked 1 bonus 5 won-on 2 plays 3 wins 1\n"
              "mission 1 unlocked 1 bonus 0 won-on 0 plays 0 wins 0\n"
              "slot 1 empty\nslot 2 empty\nslot 3 empty\nslot 4 empty\n");
}

TEST_F(SaveDumpTest, ExitStatusSaysWhetherAnyCopyLoads) {
    std::string image = Image(Ace);
    std::string flipped = image;
    // One changed bit leaves the size and the block word as they were, so the CRC is what gives
    // the damage away.
    flipped[20000] ^= 1;
    Put("flipped.sav", flipped);
    Put("short.sav", image.substr(0, 16440));
    const Run bad = Tool(KEDO_SAVEDUMP, "flipped.sav short.sav");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("flipped.sav: 24576 bytes, crc bad, block 1520, damaged\n"), std::string::npos);
    EXPECT_NE(bad.out.find("short.sav: 16440 bytes, crc bad, block 1520, damaged\n"), std::string::npos);
    Put("good.sav", image);
    // A single loading copy is enough for status 0, even after a damaged one.
    EXPECT_EQ(Tool(KEDO_SAVEDUMP, "flipped.sav good.sav").status, 0);
    const Run none = Tool(KEDO_SAVEDUMP, "missing.sav");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    const Run noCard = Tool(KEDO_SAVEDUMP, "--card-dir nowhere");
    EXPECT_EQ(noCard.status, 2);
    EXPECT_EQ(Tool(KEDO_SAVEDUMP, "--slot C").status, 2);
}

TEST_F(SaveDumpTest, ReadsBothCopiesOfACardSlot) {
    // A card in slot A holding a good backup and a primary torn in place.
    namespace card = host::card;
    card::ResetForTests();
    card::SetRootFolder(Path("card"));
    // Static, so the work area outlives the calls that use the mounted card.
    alignas(32) static uint8_t work[card::kWorkAreaSize];
    ASSERT_EQ(card::Mount(card::kSlotA, work, nullptr), card::kResultReady);
    std::string image = Image(Ace);
    std::string torn = image;
    torn[15000] ^= 0x20;
    // The backup is created first, so the order checked at the end cannot simply follow the order
    // of creation.
    for (const auto& [name, bytes] :
         {std::pair{SaveGameManager::kBackupName, image}, {SaveGameManager::kFileName, torn}}) {
        card::FileInfo info;
        ASSERT_EQ(card::Create(card::kSlotA, name, SaveImage::kImageBytes, &info), card::kResultReady);
        ASSERT_EQ(card::Write(&info, bytes.data(), int32_t(bytes.size()), 0), card::kResultReady);
    }
    // The card is unmounted and the library reset before the tool opens the same folder for
    // itself.
    card::Unmount(card::kSlotA);
    card::ResetForTests();
    const Run run = Tool(KEDO_SAVEDUMP, "--card-dir card");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::size_t primary = run.out.find("ovkellmar.sav: 24576 bytes, crc bad, block 1520, damaged\n");
    const std::size_t backup = run.out.find("ovkellmar.bak: 24576 bytes, crc ok, block 1520, loads\n");
    EXPECT_NE(primary, std::string::npos) << run.out;
    EXPECT_NE(backup, std::string::npos) << run.out;
    // Both positions were found above, so this compares real offsets and shows that the primary is
    // printed first.
    EXPECT_LT(primary, backup);
    const Run slotB = Tool(KEDO_SAVEDUMP, "--card-dir card --slot B");
    EXPECT_EQ(slotB.status, 2); // no card in slot B
}
