/*
 * Fires the console items as the console would and checks the resulting queries, static flags,
 * object list and camera. The fixture starts the worlds but leaves Init to each test, so presets
 * can be set first; TearDown removes the scope. Command arguments are planted as items under the
 * current console stack level before the trigger. The aspect report needs no world or scope, so it
 * is tested without the fixture.
 */
#include "game/app/loop/GameKeyHandler.h"

#include "engine/config/Console.h"
#include "engine/render/KedoCamera.h"
#include "game/app/loop/LoopTestFixture_test.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/GameObjectClass.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

class GameKeys : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        StartWorlds();
    }
    void TearDown() override {
        // The scope goes before the base fixture is torn down.
        GameKeyHandler::Done();
        LoopTest::TearDown();
    }
    void Trigger(const char* path) {
        VarSys::VarItem* item = VarSys::FindVarItem(path);
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_NE(item, nullptr) << path;
        item->TriggerCallBack();
    }
    // The arguments the console hands the command being run.
    void Args(const char* first, const char* second = nullptr) {
        char path[64];
        std::snprintf(path, sizeof path, "console.stack%d.arg1", Console::CmdParse::stackLevel);
        // The old item is deleted first, so an argument from an earlier call, perhaps of another
        // type, cannot linger. Null leaves the argument absent, while "" creates an empty one.
        VarSys::DeleteItem(path);
        if (first) VarSys::CreateString(path, first, 0);
        std::snprintf(path, sizeof path, "console.stack%d.arg2", Console::CmdParse::stackLevel);
        VarSys::DeleteItem(path);
        if (second) VarSys::CreateString(path, second, 0);
    }
    // Plants integer items, since the aspect command fetches its arguments as integers.
    void IntArgs(int a, int b) {
        char path[64];
        std::snprintf(path, sizeof path, "console.stack%d.arg1", Console::CmdParse::stackLevel);
        VarSys::DeleteItem(path);
        VarSys::CreateInteger(path, a, 0, -2147483647 - 1, 2147483647);
        std::snprintf(path, sizeof path, "console.stack%d.arg2", Console::CmdParse::stackLevel);
        VarSys::DeleteItem(path);
        VarSys::CreateInteger(path, b, 0, -2147483647 - 1, 2147483647);
    }
    void Set(const char* path, int v) {
        auto* item = static_cast<VarSys::VarItemInteger*>(VarSys::FindVarItem(path));
        ASSERT_NE(item, nullptr) << path;
        // For an item created with the callback flag, this write also runs Process.
        item->SetInteger(v);
    }
};

} // namespace

TEST_F(GameKeys, InitialValuesComeFromTheCommandLinePresets) {
    GameKeyHandler::SetInitialInvincible(true);
    GameKeyHandler::Init();
    EXPECT_TRUE(GameKeyHandler::IsInvincible());
    EXPECT_FALSE(GameKeyHandler::IsUnlimitedAmmo());
    EXPECT_TRUE(GameKeyHandler::InterfaceOn());
    EXPECT_TRUE(GameKeyHandler::GetRenderGeometry());
    EXPECT_FALSE(GameKeyHandler::IsScreenShotMode());
    Set("game.invincible", -3); // a negative value counts as off
    EXPECT_FALSE(GameKeyHandler::IsInvincible());
    GameKeyHandler::Done();
    EXPECT_EQ(VarSys::FindVarItem("game.invincible"), nullptr);
    GameKeyHandler::Init(); // each mission starts from the presets again
    EXPECT_TRUE(GameKeyHandler::IsInvincible());
}

TEST_F(GameKeys, RenderCollisionTogglesBoxAndBspThenClearsAll) {
    GameKeyHandler::Init();
    // Set beforehand to show that the second trigger clears the sphere too, although the first
    // never sets it.
    Set("game.render.sphere", 1);
    Trigger("game.rendercollision");
    EXPECT_TRUE(GameKeyHandler::GetRenderBoxes());
    EXPECT_TRUE(GameKeyHandler::GetRenderBsp());
    Trigger("game.rendercollision");
    EXPECT_FALSE(GameKeyHandler::GetRenderBoxes());
    EXPECT_FALSE(GameKeyHandler::GetRenderBsp());
    EXPECT_FALSE(GameKeyHandler::GetRenderSphere());
}

TEST_F(GameKeys, DisplayToggles) {
    GameKeyHandler::Init();
    // These flags are static and survive Done, so the test fixes their starting state.
    GameKeyHandler::showStatistics = false;
    GameKeyHandler::showProfile = false;
    Trigger("game.profile");
    EXPECT_TRUE(GameKeyHandler::showProfile);
    EXPECT_TRUE(GameKeyHandler::showStatistics);
    // Statistics can be turned off while the profile stays on; the link works only when the
    // profile is switched on.
    Trigger("game.framerate");
    EXPECT_FALSE(GameKeyHandler::showStatistics);
    Trigger("game.profile");
    EXPECT_FALSE(GameKeyHandler::showProfile);
    // No trigger is needed here: writing the variable is enough to update the flag.
    Set("game.showbuildnumber", 5);
    EXPECT_TRUE(GameKeyHandler::showBuildNumber);
}

TEST(GameKeysAspect, ReportsTheSmallestDenominator) {
    struct Case {
        float ratio;
        // For 2.0 every multiple is whole, so n = 1 shows that the search stops at the first
        // match.
        int n, whole;
    } cases[] = {{4.0f / 3.0f, 3, 4}, {16.0f / 9.0f, 9, 16}, {1.0f, 1, 1}, {2.0f, 1, 2}};
    for (const Case& c : cases) {
        int n = 0, whole = 0;
        GameKeyHandler::AspectReport(c.ratio, n, whole);
        EXPECT_EQ(n, c.n) << c.ratio;
        EXPECT_EQ(whole, c.whole) << c.ratio;
    }
    int n = 0, whole = 0;
    GameKeyHandler::AspectReport(1.2345678f, n, whole); // no small denominator
    EXPECT_EQ(n, 16);
    // 16 times the ratio is about 19.75, rounded down.
    EXPECT_EQ(whole, 19);
}

TEST_F(GameKeys, InsertObjectDropsOnlyTheClassFileExtension) {
    GameKeyHandler::Init();
    ASSERT_NE(classtest::MakeClass("keytank", "[GameObjectClass]\n"), nullptr);
    ObjectList& list = gameSimWorld->GetObjectList();
    // A known start lets the new object be found as 20, and a counter of 21 then proves that
    // exactly one number was taken.
    list.SetNextSequence(20);
    Args("keytank.ODF");
    Trigger("game.insertobject");
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_NE(list.FindSequence(20), nullptr);
    EXPECT_EQ(list.GetNextSequence(), 21u);
    Args("keytank.msh"); // looks for a class named with the extension: none
    Trigger("game.insertobject");
    Args("");
    Trigger("game.insertobject");
    EXPECT_EQ(list.GetCount(), 1);
    // The command cuts this to 256 characters, which still match no class.
    Args(std::string(5000, 'k').c_str()); // a name of any length finds nothing and harms nothing
    Trigger("game.insertobject");
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(GameKeys, AspectRatioSetsWidthOverHeight) {
    GameKeyHandler::Init();
    // The second argument is divided by the first, hence 4/3.
    IntArgs(3, 4);
    Trigger("game.aspectratio");
    EXPECT_FLOAT_EQ(gameVisWorld->GetCurrentCamera()->GetAspect(), 4.0f / 3.0f);
    IntArgs(0, 4); // a zero width is refused; the ratio stays
    Trigger("game.aspectratio");
    EXPECT_FLOAT_EQ(gameVisWorld->GetCurrentCamera()->GetAspect(), 4.0f / 3.0f);
}

TEST_F(GameKeys, LoadNamesTheNextMission) {
    GameKeyHandler::Init();
    Args("saved.wld");
    Trigger("game.load");
    EXPECT_STREQ(GameKeyHandler::gameLoadName, "saved.wld");
    // A non-empty name takes the branch without a prompt, which passes it on to loadFilename.
    EXPECT_STREQ(loadFilename, "saved.wld");
}
