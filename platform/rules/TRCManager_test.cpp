/*
 * Runs the rules manager against the simulated drive, pads and clock, and judges it by what it
 * presents, draws, mutes and resets. The manager reaches the outside through its hooks, so the
 * tests put their own present, font and save functions there and read back the static records of
 * Screen, FakeFont and Save. Present also acts on the drive: it sets it to idle after a chosen
 * frame, which is what lets a blocking Render return. Hooks and gLanguage outlive a test, so the
 * fixture resets the manager before Init and installs its present hook after it.
 */
#include "platform/rules/TRCManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dvd/DVD.h"
#include "host/os/Font.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "platform/disc/DVDErr.h"
#include "platform/input/Input.h"
#include "platform/sound/SoundCategory.h"

namespace {

// What the rules manager showed: frames presented, and the mute state of all sound at each.
struct Screen {
    static inline int frames = 0;
    static inline int fixAfter = 0; // frames until the cover closes again
    static inline std::vector<float> rootVolume;
    // Counts the frame first, so fixAfter = 3 closes the cover during the third frame, while 0
    // never matches and leaves the drive alone. The volume is recorded before that change, so it
    // shows the sound state the frame was presented with; -1 stands for no root category.
    static void Present() {
        ++frames;
        rootVolume.push_back(SoundCategory::sRoot ? SoundCategory::sRoot->GetEffectiveVolume() : -1.0f);
        if (frames == fixAfter) host::dvd::InjectDriveState(host::dvd::kStateEnd);
    }
};

class TRCManagerTest : public testing::Test {
protected:
    void SetUp() override {
        host::os::SetDeterministic(true);
        host::pad::ResetForTests();
        TRCManager::ResetForTests();
        DVDErr::ResetForTests();
        Screen::frames = 0;
        Screen::fixAfter = 0;
        Screen::rootVolume.clear();
        gLanguage = 0;
        TRCManager::Init();
        TRCManager::GetHooks().present = Screen::Present;
        TRCManager::UpdatePads(buttons);
    }
    void TearDown() override {
        host::dvd::InjectDriveState(host::dvd::kStateEnd);
        TRCManager::ResetForTests();
        DVDErr::ResetForTests();
        host::pad::ResetForTests();
        host::os::ResetFontForTests();
        host::os::SetDeterministic(false);
        gLanguage = 0;
    }
    void Hold(int pad, bool held) {
        buttons[Input::PadButtonIndex(pad, Input::kButtonY)] = held;
        buttons[Input::PadButtonIndex(pad, Input::kButtonX)] = held;
        buttons[Input::PadButtonIndex(pad, Input::kButtonStart)] = held;
        TRCManager::UpdatePads(buttons);
    }
    static void Wait(int ms) { host::os::AdvanceTime(host::os::MillisecondsToTicks(ms)); }
    bool buttons[Input::kButtonCount] = {};
};

TEST_F(TRCManagerTest, CoverOpenBlacksOutWithSoundMutedUntilClosed) {
    SoundCategory::Create();
    for (int language : {0, 2}) {
        gLanguage = language;
        Screen::frames = 0;
        Screen::fixAfter = 3;
        Screen::rootVolume.clear();
        host::dvd::InjectDriveState(host::dvd::kStateCoverOpen);
        // A single call presents three frames: Render keeps looping inside until Present has set
        // the drive to idle on the third.
        TRCManager::Render(nullptr);
        EXPECT_EQ(Screen::frames, 3);
        EXPECT_STREQ(TRCManager::GetLastMessage(), TRCManager::GetMessage(language, DVDErr::kCoverOpen));
        // Muted right after the first message frame, until the drive is idle again.
        EXPECT_EQ(Screen::rootVolume, (std::vector<float>{1.0f, 0.0f, 0.0f}));
        EXPECT_FLOAT_EQ(SoundCategory::sRoot->GetEffectiveVolume(), 1.0f);
        EXPECT_EQ(TRCManager::GetLastDVDState(), host::dvd::kStateEnd);
    }
    // The check in the loop compares the manager with its own table; this literal ties the table
    // to a real text.
    EXPECT_STREQ(TRCManager::GetMessage(2, 0), "Veuillez fermer le couvercle.");
    // An idle drive: one pass, nothing shown.
    Screen::frames = 0;
    TRCManager::Render(nullptr);
    EXPECT_EQ(Screen::frames, 0);
    SoundCategory::Destroy();
}

TEST_F(TRCManagerTest, MessagesByCodeAndLanguage) {
    struct Case {
        int32_t state;
        int code;
    };
    const Case cases[] = {{host::dvd::kStateNoDisk, 1},
                          {host::dvd::kStateWrongDisk, 1},
                          {host::dvd::kStateRetry, 2},
                          {host::dvd::kStateFatalError, 3}};
    for (const Case& c : cases) {
        host::dvd::InjectDriveState(c.state);
        Screen::frames = 0;
        Screen::fixAfter = 1;
        TRCManager::Render(nullptr);
        EXPECT_STREQ(TRCManager::GetLastMessage(), TRCManager::GetMessage(0, c.code)) << c.state;
    }
    EXPECT_EQ(TRCManager::GetMessage(6, 0), nullptr);
    EXPECT_EQ(TRCManager::GetMessage(0, 4), nullptr);
    // Bad codes draw nothing; a language number out of range reads English.
    Screen::frames = 0;
    TRCManager::DisplayErrorMsg(7);
    TRCManager::DisplayErrorMsg(-1);
    EXPECT_EQ(Screen::frames, 0);
    gLanguage = 99;
    TRCManager::DisplayErrorMsg(0);
    EXPECT_STREQ(TRCManager::GetLastMessage(), TRCManager::GetMessage(0, 0));
}

// A stand-in interface font: 10 pixels a character, 20 high, lines split at line feeds.
struct FakeFont {
    struct Line {
        int x, y;
        std::u16string text;
    };
    static inline std::vector<Line> lines;
    static inline std::u16string localised;
    static int Height(Font*) { return 20; }
    // Ends the line in place by overwriting its line feed, so the text must be writable, and
    // returns the start of the next line: "A\nB" becomes "A" and the result points at "B". Null
    // means that was the last line.
    static char16_t* Split(Font*, char16_t* text, int) {
        for (char16_t* p = text; *p; ++p)
            if (*p == u'\n') {
                *p = 0;
                return p + 1;
            }
        return nullptr;
    }
    static int Width(Font*, const char16_t*, int n) { return 10 * n; }
    static void Draw(Font*, int x, int y, const char16_t* text, unsigned n, uint32_t) {
        lines.push_back({x, y, std::u16string(text, n)});
    }
    static bool Localize(const char* key, char16_t* out, int outChars) {
        if (std::string(key) != "interface.general.trc1") return false;
        const std::u16string text = u"\u30C7\u30A3\n\u30B9";
        // The terminator needs room too: these 4 characters fit when outChars is 5 and are refused
        // at 4.
        if (int(text.size()) >= outChars) return false;
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
        return true;
    }
};

TEST_F(TRCManagerTest, InterfaceFontCentresEachLine) {
    static int fontObject;
    TRCManager::Hooks& hooks = TRCManager::GetHooks();
    hooks.getDefaultFont = [] { return reinterpret_cast<Font*>(&fontObject); };
    hooks.fontHeight = FakeFont::Height;
    hooks.fontSplit = FakeFont::Split;
    hooks.fontWidth = FakeFont::Width;
    hooks.fontDraw = FakeFont::Draw;
    hooks.localize = FakeFont::Localize;
    TRCManager::SetDefaultFont();
    ASSERT_NE(TRCManager::GetFont(), nullptr);

    FakeFont::lines.clear();
    TRCManager::DisplayErrorMsg(0);
    // Three lines 22 pixels apart (20 x 1.1), the block centred on 240, each line on 320.
    ASSERT_EQ(FakeFont::lines.size(), 3u);
    const std::u16string first = u"The Disc Cover is open.";
    EXPECT_EQ(FakeFont::lines[0].text, first);
    // 23 characters make 230 pixels, so the line starts at 320 - 115 = 205. Below, the first y is
    // 240 + (20 - 66) / 2 = 217, and the third line lies two steps of 22 lower, at 261.
    EXPECT_EQ(FakeFont::lines[0].x, 320 - int(first.size()) * 10 / 2);
    EXPECT_EQ(FakeFont::lines[0].y, 240 + (20 - 22 * 3) / 2);
    EXPECT_EQ(FakeFont::lines[2].y, FakeFont::lines[0].y + 44);

    // Japanese: the localised strings.
    gLanguage = kLanguageJapanese;
    FakeFont::lines.clear();
    TRCManager::DisplayErrorMsg(0);
    ASSERT_EQ(FakeFont::lines.size(), 2u);
    EXPECT_EQ(FakeFont::lines[0].text, u"\u30C7\u30A3");
    // German keeps its letters: the 8-bit text widened.
    gLanguage = 1;
    FakeFont::lines.clear();
    TRCManager::DisplayErrorMsg(0);
    ASSERT_EQ(FakeFont::lines.size(), 1u);
    // The sharp s is the byte 0xDF in Latin-1. It has to widen as an unsigned value: a
    // sign-extended char would give 0xFFDF.
    EXPECT_EQ(FakeFont::lines[0].text, u"Bitte schlie\u00DFen Sie den Disc-Deckel.");
}

TEST_F(TRCManagerTest, HoldingYXStartOverThreeSecondsRecalibrates) {
    Hold(2, false);
    // A check with the buttons up comes first, so the hold that follows is timed from a known
    // start: 2900 ms is still too short, 3100 ms is enough.
    TRCManager::CheckForReset(0);
    Hold(2, true);
    Wait(2900);
    TRCManager::CheckForReset(0);
    EXPECT_EQ(host::pad::RecalibrateCount(2), 0);
    Wait(200);
    TRCManager::CheckForReset(0);
    EXPECT_EQ(host::pad::RecalibrateCount(2), 1);
    TRCManager::CheckForReset(0); // every frame while held
    EXPECT_EQ(host::pad::RecalibrateCount(2), 2);
    // Refused: the pad is reset instead.
    host::pad::SetRecalibrateRefused(true);
    TRCManager::CheckForReset(0);
    EXPECT_EQ(host::pad::ResetCount(2), 1);
    // Letting go restarts the count.
    Hold(2, false);
    TRCManager::CheckForReset(0);
    Hold(2, true);
    Wait(1000);
    TRCManager::CheckForReset(0);
    // 1000 ms into the new hold nothing more happens. Had the release not restarted the timing,
    // the old hold would have run on and the reset count would be 2.
    EXPECT_EQ(host::pad::ResetCount(2), 1);
    EXPECT_EQ(host::pad::RecalibrateCount(1), 0);
}

struct Save {
    static inline bool writing = false;
    static inline int resetFlags = 0;
    static bool IsWriting() { return writing; }
    static void SetResetFlag(bool) { ++resetFlags; }
};

using TRCManagerDeathTest = TRCManagerTest;

// googletest runs suites whose name ends in DeathTest before the others; the alias gives these
// tests that name with the same fixture.
TEST_F(TRCManagerDeathTest, ResetWaitsForTheCardWriteThenRestarts) {
    TRCManager::GetHooks().isSaveWriting = Save::IsWriting;
    TRCManager::GetHooks().setSaveResetFlag = Save::SetResetFlag;
    Save::writing = true;
    Save::resetFlags = 0;
    host::pad::SetResetButtonState(true);
    // With the button down the check just marks the reset as pending; the two checks after the
    // release are the ones that ask the save code, hence the count of 2.
    TRCManager::CheckForReset(0);
    EXPECT_TRUE(TRCManager::IsResetPending());
    host::pad::SetResetButtonState(false);
    TRCManager::CheckForReset(0);
    TRCManager::CheckForReset(0);
    EXPECT_EQ(Save::resetFlags, 2); // asked every frame while the write lasts
    Save::writing = false;
    // The exit happens in a child process, so here the reset stays pending until TearDown clears
    // it.
    EXPECT_EXIT(TRCManager::CheckForReset(0), testing::ExitedWithCode(0), "");
}

TEST_F(TRCManagerDeathTest, ResetDuringADriveErrorIsImmediate) {
    host::dvd::InjectDriveState(host::dvd::kStateFatalError);
    EXPECT_EXIT(TRCManager::ResetSystem(false), testing::ExitedWithCode(0), "");
}

} // namespace
