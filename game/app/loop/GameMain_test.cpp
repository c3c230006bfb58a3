/*
 * Checks how command-line words become missions, options and their arguments, and that the
 * cover-open page appears from both the mission and the front-end frame. CommandLine feeds words
 * straight to ProcessCommandLine and reads the resulting globals, so cases that share a test call
 * ResetCommandLineState between them. RulesCheck replaces the present hook with a counter that
 * also changes the simulated drive state, which lets the page end without a real drive.
 */
#include "game/app/loop/GameMain.h"

#include "game/app/GameFeature.h"
#include "game/app/loop/GameKeyHandler.h"
#include "game/app/loop/LoopTestFixture_test.h"
#include "game/shell/ShellState.h"
#include "game/views/ViewManager.h"

#include "engine/core/KedoCRC.h"
#include "host/dvd/DVD.h"
#include "host/os/Font.h"
#include "host/os/OS.h"
#include "platform/disc/DVDErr.h"
#include "platform/rules/TRCManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CommandLine : public LoopTest {
protected:
    // The strings are taken by value, so argv points into storage that lives through the call. The
    // closing null is not counted in argc.
    void Run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ProcessCommandLine(int(args.size()), argv.data());
    }
};

// The console-rules check as the frames reach it: the drive's cover closes after two frames.
class RulesCheck : public LoopTest {
protected:
    static inline int frames = 0;
    // Static, because the hook is a plain function pointer without an object; the counter is
    // static for the same reason.
    static void Present() {
        if (++frames == 2) host::dvd::InjectDriveState(host::dvd::kStateEnd);
    }
    void SetUp() override {
        LoopTest::SetUp();
        host::os::SetDeterministic(true);
        TRCManager::ResetForTests();
        DVDErr::ResetForTests();
        TRCManager::Init();
        TRCManager::GetHooks().present = Present;
    }
    void TearDown() override {
        // The drive state is put back first, so a failed test does not leave the cover open for
        // the next one.
        host::dvd::InjectDriveState(host::dvd::kStateEnd);
        TRCManager::ResetForTests();
        DVDErr::ResetForTests();
        host::os::ResetFontForTests();
        host::os::SetDeterministic(false);
        LoopTest::TearDown();
    }
};

} // namespace

TEST_F(RulesCheck, MissionAndFrontEndFramesShowTheCoverOpenPage) {
    using Run = void (*)(KedoCamera*);
    for (Run run : {Run(GameFeature::SubmitAll), Run(GameFeature::ShellRenderAll)}) {
        // The count starts again for each of the two paths; otherwise the second would miss the
        // change of state at exactly 2.
        frames = 0;
        TRCManager::ResetForTests();
        TRCManager::Init();
        TRCManager::GetHooks().present = Present;
        host::dvd::InjectDriveState(host::dvd::kStateCoverOpen);
        run(nullptr);
        // Two frames show that the page kept presenting while the cover was open and returned once
        // the state changed.
        EXPECT_EQ(frames, 2);
        EXPECT_STREQ(TRCManager::GetLastMessage(), TRCManager::GetMessage(0, DVDErr::kCoverOpen));
    }
}

TEST_F(CommandLine, MissionNameRule) {
    struct Case {
        const char* arg;
        bool mission;
    } cases[] = {
        {"demo.wld", true},   {"DEMO.WLD", true},   {"a.sav", true},      {"x.TrN", true},
        {".wld", false},      {"a.wl", false},      {"demowld", false},   {"demo.txt", false},
        {"demo_wld", false},  {"demo.wldx", false}, {"-demo.wld", false}, {"/demo.wld", false},
        {"+demo.wld", false},
    };
    for (const Case& c : cases) {
        // Without the reset a refused word would leave the previous case's mission in place and
        // the comparison with "" would fail.
        ResetCommandLineState();
        Run({c.arg});
        EXPECT_EQ(std::string(msn_filename), c.mission ? c.arg : "") << c.arg;
    }
    // Index 0 is an argument like any other; a later mission replaces an earlier one.
    ResetCommandLineState();
    Run({"first.wld", "second.wld"});
    EXPECT_STREQ(msn_filename, "second.wld");
}

TEST_F(CommandLine, PrefixesCaseAndCrcMatch) {
    for (const char* arg : {"-invincible", "/INVINCIBLE", "+Invincible"}) {
        ResetCommandLineState();
        Run({arg});
        EXPECT_TRUE(GameKeyHandler::GetInitialInvincible()) << arg;
    }
    ResetCommandLineState();
    // The last word is no known option and must be passed over without disturbing the others.
    Run({"-unlimitedammo", "-PAL", "-japanese", "-NobodyHome", "-FastLoad", "-multiplayer", "-nosuchoption"});
    EXPECT_TRUE(GameKeyHandler::GetInitialUnlimitedAmmo());
    EXPECT_EQ(PALTVFormat, 1);
    EXPECT_EQ(gFontJapanese, 1);
    EXPECT_EQ(NobodyHome, 1);
    EXPECT_EQ(bDoDump, 1);
    EXPECT_EQ(gShellSettings.enabled, 1);
    EXPECT_FALSE(GameKeyHandler::GetInitialInvincible());
}

TEST_F(CommandLine, OptionsConsumeTheirArgumentsOnlyWhenAllArePresent) {
    // "format" takes one integer: the mission-like word after it is consumed.
    Run({"-format", "3.wld"});
    EXPECT_STREQ(msn_filename, "");
    // The two-integer option (known by its CRC only) followed by one word consumes only itself; the
    // word is then read as an ordinary argument.
    const char* twoInts = "-twoints_ccbccbcbbcccbbcbbcbcbbcccbcbbbcbbbbbbbbb";
    // Guards the forged name: if the hash changed, the cases below would test an unknown option
    // instead.
    ASSERT_EQ(CalcLowerCRC(twoInts + 1, 0), 0xFBAD40C3u);
    ResetCommandLineState();
    Run({twoInts, "last.wld"});
    EXPECT_STREQ(msn_filename, "last.wld");
    ResetCommandLineState();
    Run({twoInts, "1.wld", "2.wld"});
    EXPECT_STREQ(msn_filename, ""); // both consumed
    ResetCommandLineState();
    // The option stands last, at index 1 of 2 words, so its argument is missing and it has no
    // effect; the mission before it stays.
    Run({"demo.wld", "-activeobject"});
    EXPECT_STREQ(msn_filename, "demo.wld");
    ResetCommandLineState();
    Run({"-activeobject", "tank.wld"});
    EXPECT_STREQ(msn_filename, ""); // consumed as the object's name
}

TEST_F(CommandLine, TooLongMissionNamesAreRejected) {
    std::string fits(27, 'm');
    fits += ".wld"; // 31 characters
    Run({fits});
    EXPECT_EQ(std::string(msn_filename), fits);
    ResetCommandLineState();
    std::string longer(28, 'm');
    longer += ".wld"; // 32 characters: does not fit with its terminator
    Run({longer});
    EXPECT_STREQ(msn_filename, "");
    ResetCommandLineState();
    std::string huge(5000, 'x');
    huge += ".WLD";
    Run({"ok.wld", huge});
    EXPECT_STREQ(msn_filename, "ok.wld"); // the earlier mission stands
}

TEST_F(CommandLine, AutoRunTextsOfAnyLength) {
    // The auto-run options are known by CRC only; names forged to those CRCs.
    const char* autoRun1 = "-autorun_bbbbbbbbbbbbcbcccbbbcbbbcccbcccbbbbbbbbb";
    ASSERT_EQ(CalcLowerCRC(autoRun1 + 1, 0), 0xA3C8A6F7u);
    Run({autoRun1, "mission3"});
    EXPECT_EQ(gShellSettings.mAutoPlayMode, 1);
    EXPECT_STREQ(gShellSettings.mAutoPlayMission, "mission3");
    ResetCommandLineState();
    std::string huge(100000, 'q');
    Run({autoRun1, huge});
    EXPECT_EQ(gShellSettings.mAutoPlayMode, 0); // refused, nothing overwritten
    EXPECT_STREQ(gShellSettings.mAutoPlayMission, "");
    ResetCommandLineState();
    // The longest name that fits: one character less than the buffer, which leaves the last place
    // for the terminator.
    std::string edge(ShellSettings::kAutoPlayMissionChars - 1, 'e');
    Run({autoRun1, edge});
    EXPECT_EQ(std::string(gShellSettings.mAutoPlayMission), edge);
}

TEST_F(CommandLine, LanguageNumbers) {
    const char* language = "-language_bcbccbbcccccccbbcccbcbbccbcbbcbbbbbbbbbb";
    ASSERT_EQ(CalcLowerCRC(language + 1, 0), 0xD2BB2C13u);
    struct Case {
        const char* value;
        int want;
    } cases[] = {{"3", 3},   {"0", 0}, {"-1", 0}, {"8", 0}, {"2147483648", 0}, {"99999999999999999999", 0},
                 {"abc", 0}, {"4x", 0}};
    // The refused values fail for different reasons: -1 and 8 are out of range, 2147483648 does
    // not fit int, the 20-digit number overflows long, and "abc" and "4x" are not whole numbers.
    // Each leaves the 0 set by the reset.
    for (const Case& c : cases) {
        ResetCommandLineState();
        Run({language, c.value});
        EXPECT_EQ(gLanguage, c.want) << c.value;
    }
}
