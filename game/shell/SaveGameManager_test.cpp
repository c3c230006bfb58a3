/*
 * Drives the save manager frame by frame against a memory card kept as host files, then checks the
 * card's bytes, the profiles in memory, the message state and the trace text. A test makes
 * profiles in the shell settings, requests an operation, runs frames until the manager asks
 * something or is idle, presses a button and reads the card files directly. Those reads mount slot
 * A themselves, so they belong between operations, when the manager has unmounted it. Callbacks
 * and the replaced console reset append to one shared list, which shows their order and number.
 * The tests of interrupted saves fork a child that works on the same folder, and the parent judges
 * what it left there.
 */
#include "game/shell/SaveGameManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "game/shell/SaveImage.h"
#include "game/shell/ShellState.h"
#include "game/shell/ShellTrace.h"
#include "game/shell/widgets/RvIFMsgBox.h"
#include "host/card/CARD.h"
#include "host/card/CardImage.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"

namespace card = host::card;
namespace fs = std::filesystem;

namespace {

// A callback is a plain function pointer, so the tests' lambdas cannot capture anything; they
// record their calls here instead.
std::vector<std::string> gCalls;

// The manager, the card library and the shell settings are process-wide, so each test gets its own
// temporary folder and they are reset both before and after it. Without that, a remembered card
// serial or a waiting request would carry over into the next test.
class SaveTest : public ::testing::Test {
protected:
    fs::path root;
    // The shell trace's output during a test; Trace() reads it back from the start.
    std::FILE* trace = nullptr;

    void SetUp() override {
        host::os::SetDeterministic(true);
        host::dvd::ResetForTests();
        card::ResetForTests();
        // mkdtemp replaces the six X characters in this string's own buffer, so the folder's real
        // name is known only after the call.
        std::string templ = (fs::temp_directory_path() / "save_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        card::SetRootFolder(root.string());
        SaveGameManager::ResetForTests();
        // Records the restart in place of carrying it out; the text tells the argument, "reset
        // menu" for true and "reset" for false.
        SaveGameManager::SetResetFunction([](bool menu) { gCalls.push_back(menu ? "reset menu" : "reset"); });
        gShellSettings = ShellSettings{};
        gShellSettings.mFirstStart = 0;
        gSPNumMissions = 16;
        MPMissionDesc::Multi_sNumMissions = 30;
        SaveGameManager::Init();
        // Nothing clears the list in TearDown, so the previous test's entries are dropped here.
        gCalls.clear();
        trace = std::tmpfile();
        ShellTrace::SetOutput(trace);
        ShellTrace::SetFrameForTests(0);
    }
    void TearDown() override {
        // The trace is detached before its stream is closed, so that later resets cannot write
        // through a closed FILE. Closing it also deletes the temporary file.
        ShellTrace::SetOutput(nullptr);
        ShellTrace::SetFrameForTests(-1);
        std::fclose(trace);
        SaveGameManager::ResetForTests();
        card::ResetForTests();
        gShellSettings = ShellSettings{};
        ClearMissionTables();
        fs::remove_all(root);
    }

    // The done message stays for 150 frames, so Frames(200) is enough to see it out.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) SaveGameManager::Update(1.0f / 60.0f);
    }
    // Runs frames until the manager waits for a button or has nothing left to do.
    static void RunUntilQuestionOrIdle(int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            const int state = SaveGameManager::GetCurState();
            // Waiting requests count as busy too, so a queue is run to its end unless one of its
            // operations asks something.
            if (!SaveGameManager::IsBusy()) return;
            // States 0 (check), -1 (working) and 1 (done message) move on by themselves. Any other
            // state of a running operation, such as -21, needs a button. Between operations the
            // state is not looked at, so a waiting request still gets the frame that starts it.
            if (SaveGameManager::GetCurOp() != SaveGameManager::kOpNone && state != 0 && state != -1 &&
                state != 1)
                return;
            SaveGameManager::Update(1.0f / 60.0f);
        }
        // FAIL() returns from this helper only; the calling test goes on to its own expectations.
        FAIL() << "the card operation never settled";
    }
    static void Press(SaveGameManager::Button button) {
        // Takes at most one step for each button shown, so a box with two buttons is left after
        // two steps even if neither is the wanted one.
        for (int i = 0;
             i < SaveGameManager::GetButtonCount() && SaveGameManager::GetCurrentButton() != button; ++i)
            SaveGameManager::NextOpt(0);
        // A button that is not offered fails here, before Accept could take a different choice.
        ASSERT_EQ(SaveGameManager::GetCurrentButton(), button);
        SaveGameManager::Input_Accept(0);
    }
    std::string Trace() {
        // Flushing brings the pending lines into the file before it is read. The loop below reads
        // to the end of the file, where the stream may be written again, so later trace lines are
        // appended and a test can call this more than once.
        std::fflush(trace);
        std::rewind(trace);
        std::string text;
        // A longer line arrives in pieces of up to 255 characters, which join up unchanged in the
        // text.
        char line[256];
        while (std::fgets(line, sizeof line, trace)) text += line;
        return text;
    }

    // A card file's bytes straight through the card library (empty when it is missing).
    static std::vector<uint8_t> CardFile(const char* name) {
        alignas(32) static uint8_t work[card::kWorkAreaSize];
        std::vector<uint8_t> bytes;
        // A failed mount gives the same empty result as a missing file. Comparing two copies
        // therefore proves something only together with a check of the size or verdict, as in the
        // first test.
        if (card::Mount(card::kSlotA, work, nullptr) != card::kResultReady) return bytes;
        card::FileInfo info;
        if (card::Open(card::kSlotA, name, &info) == card::kResultReady) {
            bytes.resize(std::size_t(info.length));
            card::Read(&info, bytes.data(), info.length, 0);
            card::Close(&info);
        }
        card::Unmount(card::kSlotA);
        return bytes;
    }
    // Overwrites a file from offset 0 and never creates one, so an earlier save must have made it.
    static void PutCardFile(const char* name, const std::vector<uint8_t>& bytes) {
        alignas(32) static uint8_t work[card::kWorkAreaSize];
        ASSERT_EQ(card::Mount(card::kSlotA, work, nullptr), card::kResultReady);
        card::FileInfo info;
        ASSERT_EQ(card::Open(card::kSlotA, name, &info), card::kResultReady);
        ASSERT_EQ(card::Write(&info, bytes.data(), int32_t(bytes.size()), 0), card::kResultReady);
        card::Close(&info);
        card::Unmount(card::kSlotA);
    }
    // Fills every free directory entry of slot A's card with a one-sector file of this game, as
    // host files (the card library would flush each one).
    void FillDirectory() {
        const fs::path folder = root / "A";
        for (int i = 0; i < card::kDirectoryEntries; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d", i);
            // An entry with a status file is already taken, for instance by the two copies of the
            // save, and is kept as it is.
            if (fs::exists(folder / (std::string(name) + ".sta"))) continue;
            card::Stat stat;
            std::snprintf(stat.fileName, sizeof stat.fileName, "f%d", i);
            stat.length = card::kSectorSize;
            // The codes are fixed fields of four and two bytes without a terminator, hence memcpy
            // and not a string copy.
            std::memcpy(stat.gameName, host::dvd::GameCode(), 4);
            std::memcpy(stat.company, host::dvd::MakerCode(), 2);
            const std::vector<uint8_t> record = card::EncodeStatusRecord(stat);
            // Each entry is a pair of host files: ".dat" holds the contents, here one sector of
            // zeros, and ".sta" the encoded status record.
            std::ofstream(folder / (std::string(name) + ".dat"), std::ios::binary)
                .write(std::string(card::kSectorSize, '\0').data(), card::kSectorSize);
            std::ofstream(folder / (std::string(name) + ".sta"), std::ios::binary)
                .write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
        }
    }
    // Changes only the profile in memory; the card sees it with the next save. Ten characters at
    // most are taken from the name, and the rest of the array stays zero.
    static void MakeProfile(int slot, const char* name) {
        uint16_t text[PlayerProfile::kNameChars] = {};
        for (int i = 0; name[i] && i < 10; ++i) text[i] = uint16_t(name[i]);
        gShellSettings.mProfiles[slot].InitProfile(text);
    }
    // Narrows each 16-bit character to a char, which is enough for the plain ASCII names used
    // here. It stops at the first zero or at the end of the array.
    static std::string NameOf(const PlayerProfile::tProfile& p) {
        std::string s;
        for (int i = 0; i < PlayerProfile::kNameChars && p.name[i]; ++i) s += char(p.name[i]);
        return s;
    }
    // The done message is no question, so the run continues through it to the finish. The two
    // extra frames would show a callback that is called a second time. If the save asks something,
    // this returns with the question still open.
    void SaveAndSettle() {
        SaveGameManager::SaveProfile([] { gCalls.push_back("saved"); });
        RunUntilQuestionOrIdle();
        Frames(2);
    }
};

} // namespace

// Compares the two copies byte for byte, then takes the image apart: its CRC, the zero padding and
// the record of slot 0.
TEST_F(SaveTest, SaveWritesTheBackupAndThePrimaryAsOneImage) {
    MakeProfile(0, "ACE");
    SaveAndSettle();
    // Done shows its message until OK or 150 frames; then the card is unmounted and the callback
    // called once.
    EXPECT_EQ(gCalls, std::vector<std::string>{"saved"});
    const std::vector<uint8_t> primary = CardFile(SaveGameManager::kFileName);
    ASSERT_EQ(primary.size(), SaveImage::kImageBytes);
    EXPECT_EQ(CardFile(SaveGameManager::kBackupName), primary);
    EXPECT_EQ(SaveImage::Check(primary.data(), primary.size()), SaveImage::Verdict::Loads);
    EXPECT_EQ(CalcCRC(primary.data(), SaveImage::kImageBytes - 4, 0),
              SaveImage::StoredCrc(primary.data(), primary.size()));
    // Behind the profile block nothing but zeros may follow, up to the last four bytes, which hold
    // the CRC.
    for (uint32_t i = SaveImage::kProfilesOffset + SaveImage::kBlockBytes; i < SaveImage::kImageBytes - 4;
         ++i)
        ASSERT_EQ(primary[i], 0) << i;
    uint8_t ace[PlayerProfile::kRecordBytes];
    // Encoding the profile in memory again gives the bytes its record must have on the card.
    PlayerProfile::Encode(gShellSettings.mProfiles[0], ace);
    EXPECT_EQ(std::memcmp(primary.data() + SaveImage::kProfilesOffset, ace, sizeof ace), 0);
    EXPECT_NE(Trace().find("card finish save done"), std::string::npos);
    EXPECT_FALSE(SaveGameManager::GetIsWriting());
}

TEST_F(SaveTest, LoadFallsBackToTheBackupAndKeepsBothWhenNeitherLoads) {
    MakeProfile(0, "ACE");
    SaveAndSettle();
    std::vector<uint8_t> primary = CardFile(SaveGameManager::kFileName);
    const std::vector<uint8_t> backup = CardFile(SaveGameManager::kBackupName);
    // A single flipped bit is enough: the stored CRC no longer fits, so the primary is refused.
    primary[SaveImage::kProfilesOffset + 3] ^= 0x40;
    PutCardFile(SaveGameManager::kFileName, primary);

    // With the profiles in memory emptied, "ACE" can come back only from the card.
    PlayerProfile::ResetAllProfiles();
    SaveGameManager::LoadProfile(nullptr);
    RunUntilQuestionOrIdle();
    EXPECT_FALSE(SaveGameManager::IsBusy());
    EXPECT_EQ(NameOf(gShellSettings.mProfiles[0]), "ACE");
    // The fallback is silent: the corrupted state must not appear in the trace while one copy
    // still loads.
    EXPECT_EQ(Trace().find("card -25"), std::string::npos);

    // Both damaged: -25; OK deletes nothing and leaves the profiles in memory as they were.
    std::vector<uint8_t> badBackup = backup;
    badBackup[100] ^= 1;
    PutCardFile(SaveGameManager::kBackupName, badBackup);
    // Made after the last load and never saved, so it survives only if the failed load leaves
    // memory alone.
    MakeProfile(2, "KEEP");
    SaveGameManager::LoadProfile([] { gCalls.push_back("loaded"); });
    RunUntilQuestionOrIdle();
    ASSERT_EQ(SaveGameManager::GetCurState(), -25);
    Press(SaveGameManager::kOk);
    // Both files must still hold their damaged bytes, neither deleted nor rewritten.
    EXPECT_EQ(CardFile(SaveGameManager::kFileName), primary);
    EXPECT_EQ(CardFile(SaveGameManager::kBackupName), badBackup);
    EXPECT_EQ(NameOf(gShellSettings.mProfiles[2]), "KEEP");
    // The callback also runs when the operation ends as cancelled.
    EXPECT_EQ(gCalls.back(), "loaded");
    EXPECT_NE(Trace().find("card finish load cancelled"), std::string::npos);

    // Another run's save (no serial remembered) asks before writing over the card, then writes
    // both copies good.
    gShellSettings.mCardSerial = 0;
    SaveGameManager::SaveProfile(nullptr);
    RunUntilQuestionOrIdle();
    ASSERT_EQ(SaveGameManager::GetCurState(), -21);
    Press(SaveGameManager::kYes);
    RunUntilQuestionOrIdle();
    Frames(200);
    const std::vector<uint8_t> fresh = CardFile(SaveGameManager::kFileName);
    EXPECT_EQ(SaveImage::Check(fresh.data(), fresh.size()), SaveImage::Verdict::Loads);
    EXPECT_EQ(CardFile(SaveGameManager::kBackupName), fresh);
}

TEST_F(SaveTest, LoadedProfilesAreBroughtIntoRange) {
    MakeProfile(1, "ODD");
    SaveAndSettle();
    // A save whose CRCs were recomputed over values the game cannot index.
    std::vector<uint8_t> image = CardFile(SaveGameManager::kFileName);
    // Slot 1's record starts one record length behind slot 0's.
    uint8_t* record = image.data() + SaveImage::kProfilesOffset + PlayerProfile::kRecordBytes;
    record[32] = 200; // campaign row
    record[26] = 7;   // difficulty
    // The record's own CRC sits in its bytes 300 to 303, highest byte first. It must be in place
    // before the file's CRC is computed below, because that one covers the records too.
    const uint32_t crc = CalcCRC(record, PlayerProfile::kCrcBytes, 0);
    record[300] = uint8_t(crc >> 24), record[301] = uint8_t(crc >> 16), record[302] = uint8_t(crc >> 8),
    record[303] = uint8_t(crc);
    const uint32_t fileCrc = CalcCRC(image.data(), SaveImage::kImageBytes - 4, 0);
    for (int i = 0; i < 4; ++i) image[SaveImage::kImageBytes - 4 + i] = uint8_t(fileCrc >> (24 - 8 * i));
    PutCardFile(SaveGameManager::kFileName, image);
    SaveGameManager::LoadProfile(nullptr);
    RunUntilQuestionOrIdle();
    Frames(200);
    // With 16 missions, row 200 does not exist and becomes 0; difficulty 7 is none of 1, 2 and 4
    // and becomes 2.
    EXPECT_EQ(gShellSettings.mProfiles[1].curMission, 0);
    EXPECT_EQ(gShellSettings.mProfiles[1].gameOpt.difficulty, 2);
    // The values changed after the record was read, so its CRC must have been stored again to
    // hold.
    EXPECT_TRUE(gShellSettings.mProfiles[1].CRCHolds());
}

TEST_F(SaveTest, RequestsWhileBusyWaitTheirTurnAndEveryCallbackRunsOnce) {
    MakeProfile(0, "ACE");
    SaveGameManager::DeleteProfile(nullptr);
    // Three frames start the delete but stay well inside its 45 busy frames, so the requests below
    // all find it running.
    Frames(3);
    SaveGameManager::SaveProfile([] { gCalls.push_back("a"); });
    SaveGameManager::SaveProfile([] { gCalls.push_back("b"); }); // joins the waiting write
    SaveGameManager::LoadProfile([] { gCalls.push_back("load"); });
    for (int i = 0; i < 3000 && SaveGameManager::IsBusy(); ++i) SaveGameManager::Update(1.0f / 60.0f);
    EXPECT_FALSE(SaveGameManager::IsBusy());
    // "a" and "b" come from one write that both saves share. The load was asked last and so runs
    // last.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "b", "load"}));
    const std::string trace = Trace();
    const size_t del = trace.find("card finish delete done");
    const size_t save = trace.find("card finish save done");
    const size_t load = trace.find("card finish load done");
    ASSERT_NE(del, std::string::npos);
    ASSERT_NE(save, std::string::npos);
    ASSERT_NE(load, std::string::npos);
    EXPECT_LT(del, save);
    EXPECT_LT(save, load);
    // Searching again from just behind the first match finds a second save, if there was one.
    EXPECT_EQ(trace.find("card finish save done", save + 1), std::string::npos); // the two saves wrote once
}

TEST_F(SaveTest, NoOnAnotherCardsSaveLeavesItUntouched) {
    MakeProfile(0, "ACE");
    SaveAndSettle();
    const std::vector<uint8_t> before = CardFile(SaveGameManager::kFileName);
    // A remembered serial that is not this card's makes the save on it count as another's, so the
    // manager has to ask before writing.
    gShellSettings.mCardSerial = 12345;
    // A different name in memory means that a write in spite of No would change the file's bytes.
    MakeProfile(0, "BOB");
    SaveGameManager::SaveProfile([] { gCalls.push_back("asked"); });
    RunUntilQuestionOrIdle();
    ASSERT_EQ(SaveGameManager::GetCurState(), -21);
    EXPECT_STREQ(SaveGameManager::GetMessageKey(), "interface.subMemcard.msgFileExists");
    Press(SaveGameManager::kNo);
    Frames(3);
    EXPECT_EQ(CardFile(SaveGameManager::kFileName), before);
    // The refused save still calls its callback, once.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"saved", "asked"}));
    // The answer unmounted the card: calls on a mounted card find none.
    uint64_t serial = 0;
    EXPECT_EQ(card::GetSerialNo(card::kSlotA, &serial), card::kResultNoCard);
}

// The message shows in the shell's message box: its buttons are the message's and its highlighted
// choice is the one Accept takes, whichever way the highlight moved; the box goes with the finish.
TEST_F(SaveTest, TheMessageBoxShowsTheQuestionAndItsChoice) {
    MakeProfile(0, "ACE");
    SaveAndSettle();
    // The box exists only while an operation runs.
    EXPECT_EQ(SaveGameManager::GetMessageBox(), nullptr);
    gShellSettings.mCardSerial = 12345;
    SaveGameManager::SaveProfile(nullptr);
    RunUntilQuestionOrIdle();
    ASSERT_EQ(SaveGameManager::GetCurState(), -21);
    const RvIFMsgBox* box = SaveGameManager::GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->mMode, 2);
    // The moves go both ways, since the box and the manager each keep a highlight and the two must
    // stay in step.
    for (bool next : {true, true, false, true}) {
        next ? SaveGameManager::NextOpt(0) : SaveGameManager::PrevOpt(0);
        // The box reports the selected button's number and not its position in the row, so it
        // compares directly with the Button value.
        EXPECT_EQ(box->GetCurSelection(), int(SaveGameManager::GetCurrentButton()));
    }
    Press(SaveGameManager::kNo);
    // The finish deletes the box, so the pointer held above must not be used any more; the getter
    // is asked again.
    EXPECT_EQ(SaveGameManager::GetMessageBox(), nullptr);
}

TEST_F(SaveTest, CardProblemsShowTheirMessages) {
    struct Case {
        const char* what;
        // Null stands for filling the directory: that helper is a member that needs the test's
        // folder, which a plain function pointer cannot carry.
        void (*prepare)();
        int code;
        const char* key;
    };
    const Case cases[] = {
        {"16 KiB sectors",
         [] {
             card::InsertCard(card::kSlotA, {card::kSize16Mbit, 16384, false, false});
         },
         -15, "interface.subMemcard.msgDevBlocksize"},
        {"no card", [] { card::RemoveCard(card::kSlotA); }, -12, "interface.subMemcard.msgDevRemoved"},
        {"no room",
         [] {
             card::InsertCard(card::kSlotA, {card::kSize4Mbit, card::kSectorSize, false, false});
             alignas(32) static uint8_t work[card::kWorkAreaSize];
             card::Mount(card::kSlotA, work, nullptr);
             card::FileInfo info;
             int32_t free = 0;
             card::FreeBlocks(card::kSlotA, &free, nullptr);
             // The filler takes all the free space but one sector, which is too little for the
             // save although directory entries are left.
             card::Create(card::kSlotA, "filler", uint32_t(free) - card::kSectorSize, &info);
             card::Unmount(card::kSlotA);
         },
         -14, "interface.subMemcard.msgNoSpace"},
        {"no entry", nullptr, -30, "interface.subMemcard.msgNoSpace"},
    };
    for (const Case& c : cases) {
        // Each case begins with a default card, also after the one that pulled it out.
        card::InsertCard(card::kSlotA, {});
        if (c.prepare)
            c.prepare();
        else
            FillDirectory();
        SaveGameManager::SaveProfile([] { gCalls.push_back("cb"); });
        RunUntilQuestionOrIdle();
        // The last two cases share one message text, so only the code tells missing space (-14)
        // from missing directory entries (-30).
        EXPECT_EQ(SaveGameManager::GetCurState(), c.code) << c.what;
        EXPECT_STREQ(SaveGameManager::GetMessageKey(), c.key) << c.what;
        // From here on the list holds only what pressing Continue brings about.
        gCalls.clear();
        Press(SaveGameManager::kContinue);
        Frames(2);
        EXPECT_EQ(gCalls, std::vector<std::string>{"cb"}) << c.what;
        uint64_t serial = 0;
        // A card library that finds no mounted card proves that this way out unmounted it too.
        EXPECT_EQ(card::GetSerialNo(card::kSlotA, &serial), card::kResultNoCard) << c.what;
        EXPECT_FALSE(SaveGameManager::IsBusy()) << c.what;
        // Put back so that the answer given in one case does not influence the next.
        gShellSettings.mContinueWithoutSave = 0;
    }
}

TEST_F(SaveTest, SpaceChecksApplyOnlyWithoutAPrimary) {
    MakeProfile(0, "ACE");
    SaveAndSettle();
    // Filled after the first save, so both copies exist and no entry is left. The second save
    // succeeds only because it writes into the existing files and skips the space checks.
    FillDirectory();
    MakeProfile(0, "BOB");
    SaveAndSettle();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"saved", "saved"}));
    const std::vector<uint8_t> primary = CardFile(SaveGameManager::kFileName);
    PlayerProfile::tProfile slots[PlayerProfile::kSlots];
    // Read from the card's bytes, because memory holds "BOB" whether or not the save worked.
    SaveImage::ReadProfiles(primary.data(), slots);
    EXPECT_EQ(NameOf(slots[0]), "BOB");
}

TEST_F(SaveTest, PullingTheCardWhileBusyInterrupts) {
    SaveGameManager::SaveProfile(nullptr);
    // Ten frames are less than the 45 of the busy message, so the card is pulled before the
    // manager has touched it.
    Frames(10);
    ASSERT_EQ(SaveGameManager::GetCurState(), -1);
    card::RemoveCard(card::kSlotA);
    // The removal is delivered as an interrupt: it has to be polled before the next frame can show
    // the interrupted state.
    host::os::PollInterrupts();
    Frames(1);
    EXPECT_EQ(SaveGameManager::GetCurState(), -17);
    EXPECT_STREQ(SaveGameManager::GetMessageKey(), "interface.subMemcard.msgSaveInterrupted");
    EXPECT_EQ(SaveGameManager::GetButtonCount(), 2);
    EXPECT_NE(Trace().find("card -17"), std::string::npos);
}

TEST_F(SaveTest, ResetDuringAWriteRunsAtTheFinish) {
    SaveGameManager::SaveProfile([] { gCalls.push_back("saved"); });
    Frames(10);
    // The writing flag is already up during the busy message, before the first byte goes to the
    // card.
    ASSERT_TRUE(SaveGameManager::GetIsWriting());
    SaveGameManager::SetResetFlag(true);
    // Setting the flag restarts nothing by itself; the restart waits until the write is through.
    EXPECT_TRUE(gCalls.empty());
    RunUntilQuestionOrIdle();
    Frames(200);
    // The restart takes the place of the save's callback, so "saved" must not appear.
    EXPECT_EQ(gCalls, std::vector<std::string>{"reset"});
    EXPECT_NE(Trace().find("card finish save reset"), std::string::npos);
}

namespace {

// What each copy's slot 0 and 1 hold ("" for an empty slot), and whether the copy loads.
struct CopyState {
    bool loads = false;
    std::string slot0, slot1;
};

} // namespace

// Cuts a save short in a forked child. Its changes in memory die with it, while the card files in
// the shared folder stay for the parent to judge.
class SaveCutShortTest : public SaveTest {
protected:
    static CopyState Copy(const char* name) {
        const std::vector<uint8_t> bytes = CardFile(name);
        CopyState state;
        state.loads = SaveImage::Check(bytes.data(), bytes.size()) == SaveImage::Verdict::Loads;
        // Decoding reads at fixed offsets and checks nothing, so it needs the full length. A copy
        // of the right length with a bad CRC is still decoded, and its names show how far a write
        // got.
        if (bytes.size() == SaveImage::kImageBytes) {
            PlayerProfile::tProfile slots[PlayerProfile::kSlots];
            SaveImage::ReadProfiles(bytes.data(), slots);
            state.slot0 = slots[0].InUse() ? NameOf(slots[0]) : "";
            state.slot1 = slots[1].InUse() ? NameOf(slots[1]) : "";
        }
        return state;
    }
    // The profiles loaded from the card as a new run of the game loads them at its start.
    void LoadAsANewRun() {
        SaveGameManager::ResetForTests();
        gShellSettings = ShellSettings{};
        gShellSettings.mFirstStart = 0;
        SaveGameManager::Init();
        SaveGameManager::LoadProfile(nullptr);
        RunUntilQuestionOrIdle();
        // Lets the done message run out if one is still shown, so the next request starts from an
        // idle manager.
        Frames(200);
    }
    // In a child process, as another run of the game: the profiles loaded, BOB made in slot 1 and
    // saved, with the write-th card write cut short after `bytes` as `mode` says. The child's wait
    // status.
    int SaveBobInAChild(int32_t write, uint32_t bytes, card::TornMode mode) {
        // Empties the stdio buffers before the fork; otherwise the child would inherit pending
        // text and both processes could write it.
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            card::ResetForTests();
            card::SetRootFolder(root.string());
            LoadAsANewRun();
            MakeProfile(1, "BOB");
            // Armed only after the load, so the counted writes are the save's own: 1 is the
            // backup, 2 the primary. The function kills the child on the spot, as a power cut
            // would, with no cleanup.
            card::SetTornWriteHook(write, bytes, mode, [] { ::kill(::getpid(), SIGKILL); });
            SaveGameManager::SaveProfile(nullptr);
            RunUntilQuestionOrIdle();
            // _exit skips the exit handlers and stream flushing inherited from the test program.
            // An exit status cannot be negative, so 17 stands for state -17.
            _exit(SaveGameManager::GetCurState() == -17 ? 17 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
};

TEST_F(SaveCutShortTest, AProcessKilledMidSaveLeavesAGoodCopy) {
    struct Case {
        int32_t write;
        CopyState primary, backup;
    };
    // The backup is written first: a kill in its write leaves both copies as they were; a kill in
    // the primary's leaves the primary as it was and the backup with the new profile.
    const Case cases[] = {
        {1, {true, "ACE", ""}, {true, "ACE", ""}},
        {2, {true, "ACE", ""}, {true, "ACE", "BOB"}},
    };
    for (const Case& c : cases) {
        card::ResetForTests();
        // The first case leaves files in the folder, and the next must start from a card without
        // them.
        fs::remove_all(root);
        card::SetRootFolder(root.string());
        SaveGameManager::ResetForTests();
        PlayerProfile::ResetAllProfiles();
        MakeProfile(0, "ACE");
        SaveAndSettle();
        const int status = SaveBobInAChild(c.write, 8192, card::TornMode::kReplace);
        // Death by a signal proves that the chosen write was reached; a normal exit would mean
        // that the cut never happened.
        ASSERT_TRUE(WIFSIGNALED(status)) << c.write;
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        const CopyState primary = Copy(SaveGameManager::kFileName);
        const CopyState backup = Copy(SaveGameManager::kBackupName);
        EXPECT_EQ(primary.loads, c.primary.loads) << c.write;
        EXPECT_EQ(primary.slot0, c.primary.slot0) << c.write;
        EXPECT_EQ(primary.slot1, c.primary.slot1) << c.write;
        EXPECT_EQ(backup.loads, c.backup.loads) << c.write;
        EXPECT_EQ(backup.slot0, c.backup.slot0) << c.write;
        EXPECT_EQ(backup.slot1, c.backup.slot1) << c.write;
    }
}

TEST_F(SaveCutShortTest, ATornPrimaryLoadsTheBackupAndTheNextSaveMendsIt) {
    MakeProfile(0, "ACE");
    SaveAndSettle();
    // The image's first 8 KiB (lines, banner, icons) are the same in every save: a tear reaching
    // into the profile block is one that shows.
    const int status = SaveBobInAChild(2, 16384, card::TornMode::kInPlace);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 17); // the pulled card interrupted the save
    // The in-place tear leaves a primary whose CRC does not fit its contents, whereas the backup
    // was complete before the primary was begun.
    EXPECT_FALSE(Copy(SaveGameManager::kFileName).loads);
    EXPECT_EQ(Copy(SaveGameManager::kBackupName).slot1, "BOB");

    LoadAsANewRun();
    EXPECT_EQ(Trace().find("card -25"), std::string::npos);
    EXPECT_EQ(NameOf(gShellSettings.mProfiles[1]), "BOB");
    // The profiles now in memory came from the backup; saving them rewrites both copies, which
    // makes the primary good again.
    SaveAndSettle();
    EXPECT_TRUE(Copy(SaveGameManager::kFileName).loads);
    EXPECT_EQ(CardFile(SaveGameManager::kFileName), CardFile(SaveGameManager::kBackupName));
}
