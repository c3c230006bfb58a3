#include "game/views/player/ViewConstrain.h"

#include "engine/core/KedoQuaternion.h"
#include "engine/render/KedoCamera.h"
#include "game/app/GameFeature.h"
#include "game/objects/model/GameObject.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"

KedoMatrix ViewConstrain::baseMatrix;

void ViewConstrain::Register() {
    ViewManager::Register(3, "CONSTRAIN", 0, Init, Done, Enter, Process, Exit);
}

void ViewConstrain::Init() {
    baseMatrix = KedoMatrix();
}

void ViewConstrain::Enter() {
    if (KedoCamera* camera = ViewManager::GetActiveCamera())
        baseMatrix = KedoMatrix(camera->GetRotation(), camera->GetPosition());
}

void ViewConstrain::Process() {
    GameObject* unit = ViewManager::GetActiveObject(0);
    KedoCamera* camera = ViewManager::GetActiveCamera();
    // Without a unit there is nothing to track: the frame is left as it is, as the forward view does.
    if (!unit || !camera) return;
    const KedoVector3 base(baseMatrix.position.x, baseMatrix.position.y, baseMatrix.position.z);
    const KedoVector3 d = unit->GetWorldPosition() - base;
    const KedoVector3 local(DotProduct(d, baseMatrix.right), DotProduct(d, baseMatrix.up),
                            DotProduct(d, baseMatrix.front));
    KedoMatrix turn;
    // A unit at the camera's own spot gives no direction; the camera keeps the base frame then.
    if (DotProduct(local, local) > 0.0f)
        turn = DirectionMatrix(local, KedoVector3(0.0f, 1.0f, 0.0f), KedoVector3(0.0f, 0.0f, 0.0f));
    KedoMatrix m = turn * baseMatrix;
    m.position = baseMatrix.position;
    PlaceCamera(camera, m);
    RenderExternalView(camera, 1, true);
}

void ViewConstrain::Exit() {
    PlaceCamera(ViewManager::GetActiveCamera(), baseMatrix);
}
