#include "game/app/loop/GameSteps.h"

#include "engine/scene/objects/KedoTransform.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/formations/PlayerFormationCtrl.h"
#include "game/app/FsmController.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/PlayerPad.h"
#include "game/app/loop/AttractDemoOrders.h"
#include "game/app/loop/GameKeyHandler.h"
#include "game/app/loop/PlayerStatistics.h"
#include "game/environment/LightClass.h"
#include "game/environment/effects/AfterburnerManager.h"
#include "game/environment/effects/BlurManager.h"
#include "game/environment/effects/DustEffectManager.h"
#include "game/environment/effects/HeatHazeManager.h"
#include "game/environment/particles/FlareFeature.h"
#include "game/environment/particles/ParticleLightCache.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/environment/shadows/ShadowCollector.h"
#include "game/environment/sky/CoronaFeature.h"
#include "game/environment/sky/Fogger.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyTextureOverlay.h"
#include "game/environment/terrain/EnvironmentSceneHooks.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/missions/Crane.h"
#include "game/missions/ItemManager.h"
#include "game/missions/LandingZoneManager.h"
#include "game/missions/PropSoldierManager.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/TurnAroundRegionManager.h"
#include "game/missions/WaveManager.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/PowerupManager.h"
#include "game/multiplayer/ZoneManager.h"
#include "game/objects/destruction/ChunkClusterGlobals.h"
#include "game/objects/destruction/DeathCrashPhysicsGlobals.h"
#include "game/objects/destruction/DeathTumblePhysicsGlobals.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/destruction/DestructionDataGlobals.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsQueries.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/DeathAnimationPhysics.h"
#include "game/objects/units/walker/WalkerPhysics.h"
#include "game/shell/SaveGameManager.h"
#include "game/shell/ShellSettings.h"
#include "game/shell/ShellState.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/hud/BarHandler.h"
#include "game/views/player/hud/CrossHairManager.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "game/weapons/BulletPhysics.h"
#include "game/weapons/BulletPhysicsGlobals.h"
#include "game/weapons/CannonPhysics.h"
#include "game/weapons/PullPhysics.h"
#include "game/weapons/explosions/ExplosionClass.h"
#include "host/os/OS.h"
#include "platform/loadreport/ArtInfo.h"
#include "platform/rules/TRCManager.h"

namespace {

// The hooks the libraries below call into the game.
void RegisterHooks() {
    // The simulation world steps physics through the manager; the scene objects tell the physics
    // queries when a body turns collidable, so that a shot set aside can be hit again.
    GameSimWorld::sPhysicsUpdate = PhysicsManager::StepWorld;
    KedoTransform::sBecameCollidable = PhysicsQueries::BecameCollidable;
    // Each tick of a player's unit is checked against the mission's turn-around regions.
    PhysicsManager::sPlayerStepCheck = TurnAroundRegionManager::UpdateObject;
    // Far objects reach full priority sooner while player 1 looks through a zoomed cross-hair.
    // Walkers step with the scripts' terrain sound when a script sets one.
    WalkerPhysics::sScriptStepSound = &ScriptFeature::mStepTerrainSound;
    PhysicsManager::sPlayerOneZoomed = CrossHairManager::PlayerOneZoomed;

    // Units' status asks the cheat switches, and reports kills to the statistics.
    StatusData::sIsInvincible = GameKeyHandler::IsInvincible;
    StatusData::sIsUnlimitedAmmo = GameKeyHandler::IsUnlimitedAmmo;
    StatusData::sRegisterKill = PlayerStatistics::RegisterKill;
    CannonPhysics::sRegisterShot = PlayerStatistics::RegisterShot;
    // The scripts' checkpoints keep the statistics, and a script may stop counting kills.
    MissionUtility::sGetStatistics = PlayerStatistics::GetWords;
    MissionUtility::sSetStatistics = PlayerStatistics::SetWords;
    MissionUtility::sDisableKillCount = PlayerStatistics::DisableKillCount;

    // Wrecks of destroyed units are placed through the script API; units of craft classes may take
    // the animated death.
    DestructionData::sCreateObjectWithOffset = MissionUtility::CreateObjectWithOffset;
    DestructionData::sGetPointer = MissionUtility::GetPointer;
    DestructionData::sAnimatedDeath = {DeathAnimationPhysics::CanTake, DeathAnimationPhysics::Start};
    // A shot ending in an explosion marks the ground as the explosion's class says.
    BulletPhysics::sScorchOf = ExplosionClass::ScorchOf;
    // The pull weapon's harm credits a kill as the scripts' damage does.
    PullPhysics::sDamageObject = MissionUtility::DamageObjectPtr;

    // Unit controllers queue or replace orders as the scripts' switch says.
    Rv_Controller::sGetQueueFlag = MissionUtility::GetQueueFlag;
    FsmController::sGetQueueFlag = MissionUtility::GetQueueFlag;
    // The player's squad shows its orders on player 0's bars and is silent in cut-scenes.
    PlayerFormationCtrl::sHooks = {
        [] {
            const BarHandler* bars = BarHandler::Instance(0);
            return bars && bars->SquadInterfaceEnabled();
        },
        [] {
            if (BarHandler* bars = BarHandler::Instance(0)) bars->EnableSquadInterface();
        },
        [] {
            if (BarHandler* bars = BarHandler::Instance(0)) bars->DisableSquadInterface();
        },
        [] { return ViewManager::IsCurrentView(VIEW_CINEMATIC); },
    };

    // Every view lights its sprites with the sky's sun.
    RenderViewLinks::sunVector = &Sun_Vector;
    RenderViewLinks::sunColor = &skyInfo.sunColor;
    // The background armies draw with the scene.
    EnvironmentSceneHooks::sPropSoldierRender = PropSoldierManager::Render;
    // Which pad is a player's: its own in a match, the shell settings' in a single-player game.
    PlayerPad::SetSources({MultiplayerManager::IsEnabled, SinglePlayerPad});
}

// The managers' entries in the phase lists. Each list runs in ascending key order; the entries are
// written in that order.
void RegisterPhases() {
    // Once at start-up and at the end.
    GameFeature::InitAdd(0, FlareFeature::Init);
    GameFeature::InitAdd(1, LightClass::LightClassInit);
    GameFeature::InitAdd(2, SkyLightning::Init);
    GameFeature::InitAdd(CoronaFeature::kHookKey, CoronaFeature::Init);
    GameFeature::InitAdd(50, PropSoldierManager::OneTimeInit);
    GameFeature::CleanupAdd(0, FlareFeature::Cleanup);
    GameFeature::CleanupAdd(1, LightClass::LightClassCleanup);
    GameFeature::CleanupAdd(CoronaFeature::kHookKey, CoronaFeature::Cleanup);

    // Before a mission's world is read.
    GameFeature::PreLoadAdd(ArtInfo::kHookKey, ArtInfo::PreLoad);
    GameFeature::PreLoadAdd(565, ParticleManager::Init);
    GameFeature::PreLoadAdd(678, MissionUtility::MissionFeature::PreMission);
    GameFeature::PreLoadAdd(2564, ParticleLightCache::Create);
    GameFeature::PreLoadAdd(4325, WaveManager::Init);
    GameFeature::PreLoadAdd(DeathTumblePhysicsGlobals::kFeatureKey, DeathTumblePhysicsGlobals::Initialize);

    // Once the world is read.
    GameFeature::PostLoadAdd(0, PropSoldierManager::Initialize);
    GameFeature::PostLoadAdd(321, PlayerStatistics::Clear);
    GameFeature::PostLoadAdd(345, ScriptFeature::PreLoadScript);
    GameFeature::PostLoadAdd(789, Fogger::Init);
    GameFeature::PostLoadAdd(1006, BlurManager::Initialize);
    GameFeature::PostLoadAdd(1010, HeatHazeManager::Initialize);
    GameFeature::PostLoadAdd(1036, AfterburnerManager::Initialize);
    GameFeature::PostLoadAdd(1328, LandingZoneManager::Initialize);
    GameFeature::PostLoadAdd(DeathCrashPhysicsGlobals::kFeatureKey, DeathCrashPhysicsGlobals::Initialize);
    GameFeature::PostLoadAdd(3569, BulletPhysicsGlobals::Initialize);
    GameFeature::PostLoadAdd(9512, TurnAroundRegionManager::Initialize);
    GameFeature::PostLoadAdd(9546, DustEffectManager::Initialize);
    GameFeature::PostLoadAdd(ChunkClusterGlobals::kFeatureKey, ChunkClusterGlobals::Initialize);
    GameFeature::PostLoadAdd(DestructionDataGlobals::kFeatureKey, DestructionDataGlobals::Initialize);

    // Each turn, then after the turn's physics.
    GameFeature::SimulateAdd(2, SkyLightning::Simulate);
    GameFeature::SimulateAdd(50, PropSoldierManager::Update);
    GameFeature::SimulateAdd(321, PlayerStatistics::UpdateTime);
    GameFeature::SimulateAdd(346, ScriptFeature::SimulateScript);
    GameFeature::SimulateAdd(565, ParticleManager::Update);
    GameFeature::SimulateAdd(789, Fogger::Update);
    GameFeature::SimulateAdd(1006, BlurManager::UpdateTimedBlur);
    GameFeature::SimulateAdd(1010, HeatHazeManager::Update);
    GameFeature::SimulateAdd(1036, AfterburnerManager::Update);
    GameFeature::SimulateAdd(1328, LandingZoneManager::Update);
    GameFeature::SimulateAdd(4325, WaveManager::Update);
    GameFeature::SimulateAdd(8234, SkyTextureOverlay::Update);
    GameFeature::SimulateAdd(9546, DustEffectManager::Update);
    GameFeature::SimulateAdd(9214803, Crane::Update);
    GameFeature::PostSimulateAdd(1, BulletPhysicsGlobals::Update);
    GameFeature::PostSimulateAdd(ChunkClusterGlobals::kFeatureKey, ChunkClusterGlobals::Update);

    // Each drawn frame of a mission; the console-rules check runs late in it, and in every frame of
    // the front end.
    GameFeature::SubmitAdd(2, SkyLightning::Submit);
    GameFeature::SubmitAdd(CoronaFeature::kHookKey, CoronaFeature::Submit);
    GameFeature::SubmitAdd(565, ParticleManager::Render);
    GameFeature::SubmitAdd(1036, AfterburnerManager::Render);
    GameFeature::SubmitAdd(9546, DustEffectManager::Render);
    GameFeature::SubmitAdd(9214803, Crane::Render);
    GameFeature::SubmitAdd(int(TRCManager::kHookKey), TRCManager::Render);
    GameFeature::ShellRenderAdd(int(TRCManager::kHookKey), TRCManager::Render);
    // The memory-card save works wherever the screen manager runs.
    GameFeature::ShellUpdateAdd(17, SaveGameManager::Update);
    GameFeature::ShellRenderAdd(17, SaveGameManager::Render);
    PlayerProfile::SetOptionSwitches(CrossHairManager::SetActive, ObjectiveDisplay::EnableSubtitles);
    ShellSettings_SetAttractOrders(GiveAttractDemoOrdersToPlayers);

    // When a mission ends.
    GameFeature::PostRunAdd(2, SkyLightning::PostRun);
    GameFeature::PostRunAdd(50, PropSoldierManager::Release);
    GameFeature::PostRunAdd(177, ItemManager::Release);
    GameFeature::PostRunAdd(347, ScriptFeature::PostRunScript);
    GameFeature::PostRunAdd(ArtInfo::kHookKey, ArtInfo::PostRun);
    GameFeature::PostRunAdd(565, ParticleManager::Destroy);
    GameFeature::PostRunAdd(679, MissionUtility::MissionFeature::PostMission);
    GameFeature::PostRunAdd(741, PowerupManager::Release);
    GameFeature::PostRunAdd(1010, HeatHazeManager::Release);
    GameFeature::PostRunAdd(1036, AfterburnerManager::Release);
    GameFeature::PostRunAdd(1105, ShadowCollector::ForgetStaticCasters);
    GameFeature::PostRunAdd(1328, LandingZoneManager::Release);
    GameFeature::PostRunAdd(2564, ParticleLightCache::Destroy);
    GameFeature::PostRunAdd(DeathCrashPhysicsGlobals::kFeatureKey, DeathCrashPhysicsGlobals::Release);
    GameFeature::PostRunAdd(3569, BulletPhysicsGlobals::Release);
    GameFeature::PostRunAdd(3698, MultiplayerManager::Release);
    GameFeature::PostRunAdd(4325, WaveManager::Release);
    GameFeature::PostRunAdd(DeathTumblePhysicsGlobals::kFeatureKey, DeathTumblePhysicsGlobals::Release);
    GameFeature::PostRunAdd(8234, SkyTextureOverlay::Release);
    GameFeature::PostRunAdd(8521, ZoneManager::Release);
    GameFeature::PostRunAdd(9512, TurnAroundRegionManager::Release);
    GameFeature::PostRunAdd(9546, DustEffectManager::Release);
    GameFeature::PostRunAdd(ChunkClusterGlobals::kFeatureKey, ChunkClusterGlobals::Release);
    GameFeature::PostRunAdd(DestructionDataGlobals::kFeatureKey, DestructionDataGlobals::Release);
    GameFeature::PostRunAdd(9214803, Crane::Release);
}

} // namespace

void RegisterGameSteps() {
    RegisterHooks();
    RegisterPhases();
}

void CheckGameSteps() {
    struct Hook {
        const char* name;
        bool set;
    };
    const PlayerPad::Sources& pads = PlayerPad::GetSources();
    const Hook hooks[] = {
        {"GameSimWorld::sPhysicsUpdate", GameSimWorld::sPhysicsUpdate != nullptr},
        {"KedoTransform::sBecameCollidable", KedoTransform::sBecameCollidable != nullptr},
        {"PhysicsManager::sPlayerStepCheck", PhysicsManager::sPlayerStepCheck != nullptr},
        {"StatusData::sIsInvincible", StatusData::sIsInvincible != nullptr},
        {"StatusData::sIsUnlimitedAmmo", StatusData::sIsUnlimitedAmmo != nullptr},
        {"StatusData::sRegisterKill", StatusData::sRegisterKill != nullptr},
        {"CannonPhysics::sRegisterShot", CannonPhysics::sRegisterShot != nullptr},
        {"MissionUtility::sGetStatistics", MissionUtility::sGetStatistics != nullptr},
        {"MissionUtility::sSetStatistics", MissionUtility::sSetStatistics != nullptr},
        {"MissionUtility::sDisableKillCount", MissionUtility::sDisableKillCount != nullptr},
        {"DestructionData::sCreateObjectWithOffset", DestructionData::sCreateObjectWithOffset != nullptr},
        {"DestructionData::sGetPointer", DestructionData::sGetPointer != nullptr},
        {"DestructionData::sAnimatedDeath",
         DestructionData::sAnimatedDeath.canTake && DestructionData::sAnimatedDeath.start},
        {"BulletPhysics::sScorchOf", BulletPhysics::sScorchOf != nullptr},
        {"PullPhysics::sDamageObject", PullPhysics::sDamageObject != nullptr},
        {"Rv_Controller::sGetQueueFlag", Rv_Controller::sGetQueueFlag != nullptr},
        {"FsmController::sGetQueueFlag", FsmController::sGetQueueFlag != nullptr},
        {"PlayerFormationCtrl::sHooks", PlayerFormationCtrl::sHooks.squadInterfaceEnabled != nullptr},
        {"EnvironmentSceneHooks::sPropSoldierRender", EnvironmentSceneHooks::sPropSoldierRender != nullptr},
        {"PlayerPad sources", pads.matchRunning && pads.singlePlayerPad},
    };
    for (const Hook& hook : hooks)
        if (!hook.set) host::os::Panic(__FILE__, __LINE__, "game step not registered: %s", hook.name);
}
