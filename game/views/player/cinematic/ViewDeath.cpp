#include "game/views/player/cinematic/ViewDeath.h"

#include <cmath>

#include "engine/core/KedoTime.h"
#include "engine/core/KedoTrig.h"
#include "engine/render/KedoCamera.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"

float ViewDeath::curYaw = 0.0f;
float ViewDeath::curRadius = 0.0f;
float ViewDeath::curHeight = 0.0f;
KedoMatrix ViewDeath::baseMatrix;

namespace {

KedoVector3 Xyz(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

} // namespace

void ViewDeath::Register() {
    ViewManager::Register(5, "DEATH", 1, nullptr, nullptr, Enter, Process, nullptr);
}

void ViewDeath::Enter() {
    curYaw = 0.0f;
    curRadius = kStartRadius;
    curHeight = kStartHeight;
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (!camera) return;
    const KedoMatrix c(camera->GetRotation(), camera->GetPosition());
    KedoVector3 front = Flattened(c.front);
    // A camera looking straight up or down has no level front; the world's stands in for it.
    front = DotProduct(front, front) > 0.0f ? Normalize(front) : KedoVector3(0.0f, 0.0f, 1.0f);
    baseMatrix.right = KedoVector4(front.z, 0.0f, -front.x, 0.0f);
    baseMatrix.up = KedoVector4(0.0f, 1.0f, 0.0f, 0.0f);
    baseMatrix.front = KedoVector4(front.x, 0.0f, front.z, 0.0f);
    GameObject* unit = ViewManager::GetActiveObject(0);
    const KedoVector3 place = unit ? unit->GetWorldPosition() : Xyz(c.position);
    baseMatrix.position = KedoVector4(place.x, place.y, place.z, 1.0f);
    KedoMatrix start = baseMatrix;
    const KedoVector3 p = place + Xyz(baseMatrix.up) * curHeight - Xyz(baseMatrix.front) * curRadius;
    start.position = KedoVector4(p.x, p.y, p.z, 1.0f);
    PlaceCamera(camera, start);
    camera->UpdatePosition(0.0f);
}

void ViewDeath::Process() {
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (!camera) return;
    const float s = KedoTime::GetStep();
    const float yaw = curYaw + 0.25f * s;
    const float radius = curRadius * (1.0f - 0.2f * s);
    const float height = curHeight + 2.0f * s;
    const KedoVector3 local(-radius * Kedo_sin(yaw), height, -radius * Kedo_cos(yaw));
    const KedoVector3 place = Xyz(baseMatrix.position);
    const KedoVector3 p = place + Xyz(baseMatrix.right) * local.x + Xyz(baseMatrix.up) * local.y +
                          Xyz(baseMatrix.front) * local.z;
    const KedoVector3 away = p - place;
    const KedoVector3 beyond =
        DotProduct(away, away) > 0.0f ? p + Normalize(away) * 2.0f : p + Xyz(baseMatrix.up) * 2.0f;
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 0.0f, 0.0f);
    PhysicsManager* physics = PhysicsManager::Get();
    if (physics) physics->RayHit(camera, &hit, place, beyond, normal);
    // An object on the line stops the circling, so the camera never passes through it; the ground
    // alone does not.
    if (!hit) {
        curYaw = yaw;
        curRadius = std::fmax(radius, kMinRadius);
        curHeight = height;
        PlaceCamera(camera, DirectionMatrix(place - p, Xyz(baseMatrix.up), p));
    }
    camera->UpdatePosition(0.0f);
    RenderExternalView(camera, 1, true);
}
