/*
 * Hooks the player views into the view manager, the game camera and the game's phase hooks by
 * handing them function pointers and keyed callbacks, so those layers can reach units without
 * knowing their types. Install copies the inputs into sInputs, fills the two Links structures and
 * adds the hooks; the accessors at the end read sInputs whenever a view asks. Pointers are copied
 * and not what they point to, so the main loop's arrays must outlive the views, and a change in
 * them shows at the next read. Until Install runs, sInputs is empty and the accessors answer
 * false, zero or null.
 */
#include "game/views/player/PlayerViews.h"

#include "game/app/GameFeature.h"
#include "game/app/GameGlobals.h"
#include "game/app/GameWorlds.h"
#include "game/app/PlayerPad.h"
#include "game/app/SimControls.h"
#include "game/multiplayer/ViewMultiplayer.h"
#include "game/objects/model/GameObject.h"
#include "game/views/GameCamera.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewManager.h"
#include "game/views/player/GameCameraFollow.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/ViewChase.h"
#include "game/views/player/ViewCockpit.h"
#include "game/views/player/ViewConstrain.h"
#include "game/views/player/ViewForward.h"
#include "game/views/player/cinematic/CinematicDescList.h"
#include "game/views/player/cinematic/ViewCinematic.h"
#include "game/views/player/cinematic/ViewDeath.h"
#include "game/views/player/cinematic/ViewFactory.h"
#include "game/views/player/cinematic/ViewFree.h"
#include "game/views/player/cinematic/ViewFreeEye.h"
#include "game/views/player/cinematic/ViewOverlay.h"
#include "game/views/player/cinematic/ViewSchematic.h"

PlayerViews::Inputs PlayerViews::sInputs;

namespace {

constexpr int kCameraHookKey = 555;
constexpr int kCameraLoadKey = 999;
constexpr int kCinematicHookKey = 7007;

// Casts without a range check, so the number must already be a valid view id.
void ViewChange(int view) {
    GameFeature::ViewChange(VIEW_ID(view));
}

// Without a simulation world the lookup answers null instead of reaching through a null world.
GameEntity* FindCrc(unsigned int crc) {
    return gameSimWorld ? gameSimWorld->GetObjectList().FindNameCRC(crc) : nullptr;
}

GameEntity* FindName(const char* name) {
    return gameSimWorld ? gameSimWorld->GetObjectList().FindName(name) : nullptr;
}

// No world, an empty player slot and a unit that is not live all give false; the caller can't tell
// them apart.
bool PlayerLive(int player) {
    GameObject* unit = gameSimWorld ? gameSimWorld->GetPlayer(player) : nullptr;
    return unit && unit->IsLive();
}

// Passed as a function so that the name is read when it is asked for, not fixed at Install.
const char* MissionFile() {
    return msn_filename;
}

// The game camera's simulation and view-change hooks have nothing to do.
void CameraUpdateCallback(float) {}
void CameraChangeViewCallback(unsigned int) {}

// RemoveAll is a member of the mission's list, while the hook takes a plain function, hence this
// wrapper.
void ClearCinematics() {
    CinematicDescList::Mission().RemoveAll();
}

void ScreenTransRender(KedoCamera* camera) {
    ScreenTrans::Render(camera);
}

} // namespace

void PlayerViews::RegisterViews() {
    ViewCockpit::Register();
    ViewForward::Register();
    ViewMultiplayer::Register();
    ViewChase::Register();
    ViewConstrain::Register();
    ViewDeath::Register();
    ViewFactory::Register();
    ViewCinematic::Register();
    ViewSchematic::Register();
    ViewFreeEye::Register();
    ViewOverlay::Register();
    // The statistics view belongs to the main loop; its record holds the layer only.
    ViewManager::Register(VIEW_STATISTICS, "STATISTICS", 5, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PlayerViews::Install(const Inputs& inputs) {
    sInputs = inputs;
    // The frame drawing reads these two from RenderViewLinks and not from sInputs, so assigning
    // sInputs alone would leave the old ones in use there.
    RenderViewLinks::interfaceOn = inputs.interfaceOn;
    RenderViewLinks::showSafeFrame = inputs.showSafeFrame;

    ViewManager::Links views;
    views.registerViews = RegisterViews;
    views.viewChange = ViewChange;
    views.findObjectCrc = FindCrc;
    views.findObjectName = FindName;
    // The address is linked, not the value, so the free camera's position is current whenever it
    // is read.
    views.freeCameraPosition = &ViewFree::curPosit;
    ViewManager::SetLinks(views);

    GameCamera::Links camera;
    camera.tick = GameCameraFollow::Update;
    camera.playerLive = PlayerLive;
    camera.missionFile = MissionFile;
    camera.timeScale = inputs.timeScale;
    camera.padOf = PlayerPad::Of;
    GameCamera::SetLinks(camera);

    GameFeature::PostLoadAdd(kCameraLoadKey, GameCamera::Init);
    GameFeature::PostRunAdd(kCameraHookKey, GameCamera::Destroy);
    GameFeature::SimulateAdd(kCameraHookKey, CameraUpdateCallback);
    GameFeature::ChangeAdd(kCameraHookKey, CameraChangeViewCallback);

    // The described cut-scenes live until the mission ends.
    GameFeature::PostRunAdd(kCinematicHookKey, ClearCinematics);

    GameFeature::PostLoadAdd(ScreenTrans::kHookKey, ScreenTrans::Init);
    GameFeature::PostRunAdd(ScreenTrans::kHookKey, ScreenTrans::Done);
    GameFeature::SimulateAdd(ScreenTrans::kHookKey, ScreenTrans::Update);
    // Render hooks belong to one view each, so the transition is drawn in just these four as far
    // as this list goes. Another view that needs it must be added here.
    for (VIEW_ID view : {VIEW_COCKPIT, VIEW_FORWARD, VIEW_MULTIPLAYER, VIEW_CINEMATIC})
        GameFeature::RenderAdd(view, ScreenTrans::kHookKey, ScreenTransRender);
}

// The pointer and the range are tested before the read, so index -1, index 9 or a missing array
// counts as a button not held.
bool PlayerViews::EyeControl(int index) {
    return sInputs.eyeControls && index >= 0 && index < 9 && sInputs.eyeControls[index];
}

// The count starts at 0, so an array given without its count reads as false for every entry.
bool PlayerViews::Discrete(int entry) {
    return sInputs.discreteValues && entry >= 0 && entry < sInputs.discreteCount &&
           sInputs.discreteValues[entry];
}

// With analogCount 4, entries 0 to 3 are read and entry 4 gives 0.0f, which looks the same as an
// axis at zero.
float PlayerViews::Analog(int entry) {
    return sInputs.analogValues && entry >= 0 && entry < sInputs.analogCount ? sInputs.analogValues[entry]
                                                                             : 0.0f;
}

// Points into the main loop's own array, so the caller sees the controls change from frame to
// frame.
const SIM_CONTROLS* PlayerViews::Controls(int player) {
    return sInputs.controls && player >= 0 && player < 4 ? &sInputs.controls[player] : nullptr;
}

// The unit must not be null; it is used before anything is tested.
const KedoObject* PlayerViews::EyePoint(const GameObject* unit) {
    return unit->GetEyeNode() ? unit->GetEyeNode() : unit;
}
