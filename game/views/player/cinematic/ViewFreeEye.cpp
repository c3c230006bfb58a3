/*
 * Runs the free camera, then draws the scene from it with an aim marker on top. Start, entry and
 * exit are ViewFree's own functions, registered directly. Process moves the camera before anything
 * else, so the scene, the ray and the marker lines all use this frame's pose.
 */
#include "game/views/player/cinematic/ViewFreeEye.h"

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTextureOverlay.h"
#include "game/app/GameFeature.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/cinematic/ViewFree.h"

void ViewFreeEye::Register() {
    ViewManager::Register(VIEW_FREE, "FREEEYE", 4, ViewFree::Init, ViewFree::Done, ViewFree::Enter, Process,
                          ViewFree::Exit);
}

ViewFreeEye::Marker ViewFreeEye::MakeMarker(const KedoVector3& p, const KedoVector3& n) {
    const KedoVector3 t1 = CrossProduct(n, KedoVector3(1.0f, 0.0f, 0.0f));
    const KedoVector3 t2 = CrossProduct(n, t1);
    // Raises the tips of the four arms half a metre off the surface they run along.
    const KedoVector3 lift = n * 0.5f;
    Marker m;
    for (KedoVector3& from : m.from) from = p;
    m.to[0] = p + n * 10.0f;
    m.to[1] = p + t2 * 6.0f + lift;
    m.to[2] = p - t2 * 6.0f + lift;
    m.to[3] = p + t1 * 6.0f + lift;
    m.to[4] = p - t1 * 6.0f + lift;
    return m;
}

bool ViewFreeEye::FindMarker(const KedoCamera* camera, Marker& marker) {
    PhysicsManager* physics = PhysicsManager::Get();
    if (!camera || !physics) return false;
    const KedoMatrix view(camera->GetRotation(), camera->GetPosition());
    const KedoVector3 start(view.position.x, view.position.y, view.position.z);
    const KedoVector3 front(view.front.x, view.front.y, view.front.z);
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 0.0f, 0.0f);
    const float f = physics->RayHit(nullptr, &hit, start, start + front * kMarkerRange, normal);
    // f is the fraction of the ray at the hit. Written as a negation so that a NaN also counts as
    // no hit.
    if (!(f < 1.0f)) return false;
    // A zero normal would shrink all five lines to a point.
    if (DotProduct(normal, normal) == 0.0f) normal = KedoVector3(0.0f, 1.0f, 0.0f);
    // Five centimetres past the hit distance: f = 0.25 gives 250.05 metres.
    marker = MakeMarker(start + front * (kMarkerRange * f + 0.05f), normal);
    return true;
}

void ViewFreeEye::Process() {
    ViewFree::Process();
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (!camera) return;
    RenderExternalView(camera, 1, true);
    Marker marker;
    if (!FindMarker(camera, marker)) return;
    WorldLine(camera, KedoColor(200, 250, 100, 255), marker.from[0], marker.to[0]);
    for (int i = 1; i < 5; ++i) WorldLine(camera, KedoColor(250, 100, 50, 255), marker.from[i], marker.to[i]);
}
