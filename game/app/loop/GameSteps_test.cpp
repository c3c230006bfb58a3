/*
 * Checks that registration fills the hooks and phase lists, and that the start-up check names a
 * hook left empty. The check reports by panicking, so a helper swaps in a panic handler that
 * throws and turns the outcome into a string the tests can compare. Hooks and phase lists are
 * global state shared by both tests, so each test registers the steps itself before it checks
 * anything.
 */
#include "game/app/loop/GameSteps.h"

#include "engine/scene/objects/KedoTransform.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/PlayerPad.h"
#include "game/app/loop/PlayerStatistics.h"
#include "game/environment/terrain/EnvironmentSceneHooks.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/BulletPhysics.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// Throwing leaves CheckGameSteps at its first unset hook without ending the test program; the text
// arrives already formatted, hook name included.
[[noreturn]] void ThrowingPanic(const char*, int, const char* message) {
    throw std::runtime_error(message);
}

// The message CheckGameSteps stops with, or "" when it returns.
std::string StopMessage() {
    const host::os::PanicHandler old = host::os::SetPanicHandler(ThrowingPanic);
    std::string message;
    try {
        CheckGameSteps();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    // Reached after a normal return and after the catch, so the previous handler is back before
    // the caller compares the message.
    host::os::SetPanicHandler(old);
    return message;
}

} // namespace

TEST(GameSteps, RegisteredTheyPassTheCheckAndReachTheGame) {
    RegisterGameSteps();
    EXPECT_EQ(StopMessage(), "");
    // The check tests hooks just for being set, so two of them are compared here with the
    // functions they must hold.
    EXPECT_EQ(GameSimWorld::sPhysicsUpdate, PhysicsManager::StepWorld);
    EXPECT_EQ(StatusData::sRegisterKill, PlayerStatistics::RegisterKill);
    // The phase lists hold the managers once, however often the steps are registered.
    const int simulate = GameFeature::Count(GameFeature::kSimulate);
    const int postRun = GameFeature::Count(GameFeature::kPostRun);
    // RegisterPhases adds 14 simulate entries under distinct keys; a lower bound leaves room for
    // entries registered elsewhere.
    EXPECT_GE(simulate, 14);
    RegisterGameSteps();
    EXPECT_EQ(GameFeature::Count(GameFeature::kSimulate), simulate);
    EXPECT_EQ(GameFeature::Count(GameFeature::kPostRun), postRun);
}

TEST(GameSteps, AMissingHookStopsWithItsName) {
    // The animated death loses just one of its two functions, since the check needs both.
    const struct {
        const char* name;
        std::function<void()> clear;
    } cases[] = {
        {"GameSimWorld::sPhysicsUpdate", [] { GameSimWorld::sPhysicsUpdate = nullptr; }},
        {"KedoTransform::sBecameCollidable", [] { KedoTransform::sBecameCollidable = nullptr; }},
        {"PhysicsManager::sPlayerStepCheck", [] { PhysicsManager::sPlayerStepCheck = nullptr; }},
        {"StatusData::sRegisterKill", [] { StatusData::sRegisterKill = nullptr; }},
        {"DestructionData::sAnimatedDeath", [] { DestructionData::sAnimatedDeath.start = nullptr; }},
        {"BulletPhysics::sScorchOf", [] { BulletPhysics::sScorchOf = nullptr; }},
        {"EnvironmentSceneHooks::sPropSoldierRender",
         [] { EnvironmentSceneHooks::sPropSoldierRender = nullptr; }},
        {"PlayerPad sources", [] { PlayerPad::SetSources({}); }},
    };
    for (const auto& c : cases) {
        // Sets the hook cleared by the previous pass again. Otherwise the second case would still
        // report GameSimWorld::sPhysicsUpdate, which comes first in the check's table.
        RegisterGameSteps();
        c.clear();
        EXPECT_EQ(StopMessage(), std::string("game step not registered: ") + c.name);
    }
    // The last case leaves the pad sources empty, and the hooks outlive this test.
    RegisterGameSteps();
}
