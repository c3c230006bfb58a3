/*
 * Shows the world from the active unit's eye point. Enter takes the unit out of the visual scene
 * and Exit puts it back, so the two have to run as a pair; between them Process copies the eye
 * point's matrix to the camera again on every call and eases the camera's zoom towards curZoom.
 */
#include "game/views/player/ViewCockpit.h"

#include <algorithm>

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/KedoPredict.h"
#include "game/objects/model/GameObject.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/RenderView.h"

namespace {

void PlaceAtEye(KedoCamera* camera, const GameObject* unit) {
    PlaceCamera(camera, PlayerViews::EyePoint(unit)->GetWorldMatrix());
}

KedoSceneManager* Scene() {
    return gameVisWorld ? gameVisWorld->GetSceneManager() : nullptr;
}

} // namespace

void ViewCockpit::Register() {
    ViewManager::Register(VIEW_COCKPIT, "COCKPIT", 0, Init, Done, Enter, Process, Exit);
}

void ViewCockpit::Init() {
    curZoom = 1.0f;
}

void ViewCockpit::Enter() {
    // An uncovering already under way is left to run rather than started again.
    if (!ScreenTrans::IsIn()) ScreenTrans::TransIn(TRANS_RANDOM, 0.8f);
    GameObject* unit = ViewManager::GetActiveObject(0);
    if (!unit) return;
    // The unit's own model would fill the view; a prediction replay leaves the scene alone.
    if (!KedoPredict::inProgress)
        if (KedoSceneManager* scene = Scene()) scene->Remove(unit);
    PlaceAtEye(ViewManager::GetActiveCamera(), unit);
}

void ViewCockpit::Process() {
    GameObject* unit = ViewManager::GetActiveObject(0);
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (!unit || !camera) return;
    PlaceAtEye(camera, unit);
    const float s = KedoTime::GetStep();
    float zoom = camera->GetZoom();
    // Closes half the gap at a 0.1 s step and all of it from 0.2 s up; a zero step leaves the zoom
    // as it is.
    if (s > 0.0f) zoom += (curZoom - zoom) * std::min(5.0f * s, 1.0f);
    camera->SetZoom(camera->GetFov(), camera->GetNearPlane(), camera->GetFarPlane(), zoom);
    RenderExternalView(camera, 1, true);
}

void ViewCockpit::Exit() {
    if (KedoCamera* camera = ViewManager::GetActiveCamera())
        camera->SetZoom(camera->GetFov(), camera->GetNearPlane(), camera->GetFarPlane(), 1.0f);
    GameObject* unit = ViewManager::GetActiveObject(0);
    // Uses the same prediction test as Enter, so a replay that removed nothing adds nothing.
    if (unit && !KedoPredict::inProgress)
        if (KedoSceneManager* scene = Scene()) scene->Add(unit);
}
