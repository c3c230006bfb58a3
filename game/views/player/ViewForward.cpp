/*
 * Drives the active camera from game camera 0. Enter gives the camera a level starting pose and
 * raises the snap flag; Process then applies held tuning keys, lets SetupCamera place the camera
 * and renders between BeginFrame and EndFrame. The near plane and zoom set for a frame are lent to
 * the camera and handed back after drawing.
 */
#include "game/views/player/ViewForward.h"

#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "game/app/GameFeature.h"
#include "game/objects/model/GameObject.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/RenderView.h"

namespace {

// Development keys that tune player 0's game camera while held: the device entry and the change
// per second.
struct TuningKey {
    // The member pointer lets one loop tune different fields. Rates are scaled by the frame step,
    // so holding a 4.0 key for half a second adds 2.0 at whatever frame rate.
    int entry;
    float GameCamera::*field;
    float perSecond;
};
constexpr TuningKey kTuningKeys[] = {
    {0xC9, &GameCamera::angle, 0.5f},
    {0xD1, &GameCamera::angle, -0.5f},
    {0xC7, &GameCamera::distance, 4.0f},
    {0xCF, &GameCamera::distance, -4.0f},
};

} // namespace

void ViewForward::Register() {
    ViewManager::Register(VIEW_FORWARD, "FORWARD", 0, Init, Done, Enter, Process, Exit);
}

void ViewForward::Enter() {
    if (!ScreenTrans::IsIn()) ScreenTrans::TransIn(TRANS_RANDOM, 0.8f);
    GameObject* unit = ViewManager::GetActiveObject(0);
    if (!unit) return;
    // Level, facing the eye point's heading, until the game camera places it.
    const KedoMatrix eye = PlayerViews::EyePoint(unit)->GetWorldMatrix();
    PlaceCamera(ViewManager::GetActiveCamera(),
                NormalMatrix(eye.front, KedoVector3(0.0f, 1.0f, 0.0f), unit->GetWorldPosition()));
    GameCamera::Instance(0)->snap = true;
}

void ViewForward::Process() {
    GameObject* unit = ViewManager::GetActiveObject(0);
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (!unit || !camera) return;
    gCurrentActiveObject = 0;
    GameCamera& gc = *GameCamera::Instance(0);
    const float s = KedoTime::GetStep();
    for (const TuningKey& key : kTuningKeys)
        if (PlayerViews::Discrete(key.entry)) gc.*key.field += key.perSecond * s;
    if (PlayerViews::Discrete(0xD2)) gc.offset.y -= 4.0f * s;
    if (PlayerViews::Discrete(0xD3)) gc.offset.y += 4.0f * s;

    const float fov = camera->GetFov(), nearPlane = camera->GetNearPlane(), farPlane = camera->GetFarPlane();
    const float zoom = camera->GetZoom();
    // First person draws with a quarter of the near plane, and direct controls ignore the game
    // camera's zoom. This comes before SetupCamera so that it works on a camera with the frame's
    // lens values.
    camera->SetZoom(fov, gc.firstPerson ? nearPlane * 0.25f : nearPlane, farPlane,
                    gc.directControls ? 1.0f : gc.zoom);
    gc.SetupCamera(camera);
    KedoVideo* video = KedoCamera::mVideo;
    if (video) video->BeginFrame(camera);
    RenderExternalView(camera, 1, true);
    if (video) video->EndFrame(camera);
    // Without this the quarter would compound, a near plane of 1.0 becoming 0.25 and then 0.0625
    // on the next frame. Field of view and far plane are read afresh, which keeps whatever
    // SetupCamera left in them.
    camera->SetZoom(camera->GetFov(), nearPlane, camera->GetFarPlane(), zoom);
}

void ViewForward::Exit() {
    if (KedoCamera* camera = ViewManager::GetActiveCamera())
        camera->SetZoom(camera->GetFov(), camera->GetNearPlane(), camera->GetFarPlane(), 1.0f);
}
