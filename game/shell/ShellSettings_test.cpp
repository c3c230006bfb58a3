/*
 * Checks how the shell settings meet the sound categories, the game's variables and the render
 * features. The tests work on the global gShellSettings, which the fixture resets before and after
 * each one, together with a freshly started variable system. The render hook's call count is
 * outside that reset, so it carries over from test to test.
 */
#include "game/shell/ShellSettings.h"

#include <gtest/gtest.h>

#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "game/app/GameFeature.h"
#include "platform/sound/SoundCategory.h"

namespace {

// Ids given to the "game" handler; at namespace scope so that its captureless lambda can reach it.
std::vector<unsigned> gNotified;

class ShellSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gShellSettings = ShellSettings{};
        VarSys::Init();
        gNotified.clear();
    }
    void TearDown() override {
        VarSys::Done();
        gShellSettings = ShellSettings{};
    }
};

} // namespace

TEST_F(ShellSettingsTest, DefaultLevelsAreTheCategoriesVolumesUnderTheirAncestors) {
    SoundCategory::Create();
    // Each parent's reference keeps its child.
    auto* sfx = new SoundCategory("sfx", 0.5f, nullptr);
    (new SoundCategory("effects", 0.5f, sfx))->Release(); // 12 x 0.25: 3
    sfx->Release();
    (new SoundCategory("music", 0.99f, nullptr))->Release(); // 11.88, the fraction dropped
    // Starts at 0, so the 1 expected below can only come from ShellSettings_Init.
    gShellSettings.mFirstStart = 0;
    ShellSettings_Init();
    EXPECT_EQ(gShellSettings.mFirstStart, 1);
    EXPECT_EQ(gShellSettings.mDefaultVolume[0], 11);
    EXPECT_EQ(gShellSettings.mDefaultVolume[1], 3);
    EXPECT_EQ(gShellSettings.mDefaultVolume[2], 0); // no "vo" category
    SoundCategory::Destroy();
}

TEST_F(ShellSettingsTest, PostLoadHandsTheCheatTogglesToTheGame) {
    VarSys::RegisterHandler(
        "game", [](unsigned id) { gNotified.push_back(id); }, VarSys::kCallBack);
    auto* invincible = VarSys::CreateInteger("game.invincible", 0, VarSys::kCallBack, 0, 1);
    auto* ammo = VarSys::CreateInteger("game.unlimitedammo", 1, VarSys::kCallBack, 0, 1);
    gShellSettings.mInvincible = 3; // clamped to the variable's range
    gShellSettings.mUnlimitedAmmo = 0;
    ShellSettings_PostLoad();
    EXPECT_EQ(invincible->GetInteger(), 1);
    EXPECT_EQ(ammo->GetInteger(), 0);
    // One notification per variable, for 0 to 1 and 1 to 0; creating them must add none.
    EXPECT_EQ(gNotified.size(), 2u);
}

TEST_F(ShellSettingsTest, AttractDemoCheatsAndRenderHookComeAndGo) {
    auto* invincible = VarSys::CreateInteger("game.invincible", 0, 0, 0, 1);
    gShellSettings.mAttractMode = 1;
    // With the cheat itself off, the 1 read back can only come from attract mode.
    gShellSettings.mInvincible = 0;
    // Compared with the count before, so submit features already registered do not matter.
    const int before = GameFeature::Count(GameFeature::kSubmit);
    ShellSettings_PostLoad();
    EXPECT_EQ(invincible->GetInteger(), 1);
    EXPECT_EQ(GameFeature::Count(GameFeature::kSubmit), before + 1);
    ShellSettings_PostMission();
    EXPECT_EQ(GameFeature::Count(GameFeature::kSubmit), before);
}

// The render hook's calls are counted over the whole run: the orders come once, on the 30th call,
// for the demo running then; a later demo's calls give none.
TEST_F(ShellSettingsTest, AttractOrdersComeOnTheRunsThirtiethRenderCallOnly) {
    static std::vector<std::pair<int, int>> given; // (call, demo)
    static int call = 0;
    ShellSettings_SetAttractOrders([](int demo) { given.emplace_back(call, demo); });
    gShellSettings.mAttractDemo = 2;
    for (call = 1; call <= 40; ++call) ShellSettings_RenderCallback(nullptr);
    gShellSettings.mAttractDemo = 3; // the next demo of the run
    // Runs 60 more calls: a count restarted for demo 3 would give its orders at call 70.
    for (; call <= 100; ++call) ShellSettings_RenderCallback(nullptr);
    ShellSettings_SetAttractOrders(nullptr);
    // Holds only while nothing earlier in the process has called ShellSettings_RenderCallback.
    EXPECT_EQ(given, (std::vector<std::pair<int, int>>{{30, 2}}));
}
