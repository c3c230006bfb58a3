/*
 * Orbits a camera around the active unit's eye point. Process lets input move the set values only,
 * makes the cur values glide after them by the frame step, and places the camera from the cur
 * ones. The state is static, so angles and distance carry over from one entry of the view to the
 * next until Init resets them.
 */
#include "game/views/player/ViewChase.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "game/app/GameFeature.h"
#include "game/app/SimControls.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/RenderView.h"

float ViewChase::setPitch = 1.2566371f;
float ViewChase::curPitch = 1.2566371f;
float ViewChase::setYaw = 0.0f;
float ViewChase::curYaw = 0.0f;
float ViewChase::setDist = 5.0f;
float ViewChase::curDist = 5.0f;

namespace {

constexpr float kHalfPi = 3.1415927f / 2.0f;
enum Button {
    kPitchPlus,
    kPitchMinus,
    kPitchReset,
    kYawPlus,
    kYawMinus,
    kYawReset,
    kZoomPlus,
    kZoomMinus,
    kZoomReset
};

// Places the camera at distance behind the eye point along the orbit's front, lifted onto the
// ground, and draws the frame.
void Place(KedoCamera* camera, const GameObject* unit, float pitch, float yaw, float dist) {
    const KedoVector3 eye = PlayerViews::EyePoint(unit)->GetWorldPosition();
    KedoMatrix m = PitchYawMatrix(pitch, yaw, KedoVector3(0.0f, 0.0f, 0.0f));
    KedoVector3 spot = eye - KedoVector3(m.front.x, m.front.y, m.front.z) * dist;
    // The lift changes the position alone; the matrix keeps its orbit angles, so a raised camera
    // does not turn back towards the eye point.
    ViewChase::GroundLift(spot);
    m.position = KedoVector4(spot, 1.0f);
    PlaceCamera(camera, m);
}

} // namespace

void ViewChase::Register() {
    ViewManager::Register(2, "CHASE", 0, Init, Done, Enter, Process, Exit);
}

void ViewChase::Init() {
    setPitch = curPitch = 1.2566371f;
    setYaw = curYaw = 0.0f;
    setDist = curDist = 5.0f;
}

void ViewChase::GroundLift(KedoVector3& spot) {
    PhysicsManager* physics = PhysicsManager::Get();
    if (!physics) return;
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    // The ray runs downwards, and f is the fraction of its 1024 m at the hit: 0.75 means a surface
    // 256 m above the spot, which rises by that much. A result above 1 leaves the spot alone.
    const float f = physics->RayHit(ViewManager::GetActiveCamera(), &hit,
                                    spot + KedoVector3(0.0f, 1024.0f, 0.0f), spot, normal);
    if (f <= 1.0f) spot.y += 1024.0f * (1.0f - f);
}

void ViewChase::Enter() {
    GameObject* unit = ViewManager::GetActiveObject(0);
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (unit && camera) Place(camera, unit, setPitch, setYaw, setDist);
}

void ViewChase::Process() {
    GameObject* unit = ViewManager::GetActiveObject(0);
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (!unit || !camera) return;
    const float s = KedoTime::GetStep();
    const SIM_CONTROLS* controls = PlayerViews::Controls(gCurrentActiveObject);
    const float pitch = controls ? controls->pitch : 0.0f;
    const float look = controls ? controls->look : 0.0f;

    if (PlayerViews::EyeControl(kPitchPlus) || pitch > 0.2f)
        setPitch += 0.5f * s;
    else if (PlayerViews::EyeControl(kPitchMinus) || pitch < -0.2f)
        setPitch -= 0.5f * s;
    // Yaw gets no such limit and is not wrapped either, so its glide passes a full turn without a
    // jump.
    setPitch = std::clamp(setPitch, -kHalfPi, kHalfPi);

    if (PlayerViews::EyeControl(kYawPlus) || look > 0.2f)
        setYaw -= s;
    else if (PlayerViews::EyeControl(kYawMinus) || look < -0.2f)
        setYaw += s;

    if (PlayerViews::EyeControl(kZoomReset)) {
        setDist = 30.0f;
    } else if (PlayerViews::EyeControl(kZoomMinus)) {
        setDist = std::min(setDist * (1.0f + 0.5f * s), 150.0f);
    } else if (PlayerViews::EyeControl(kZoomPlus)) {
        const KedoVector4& d = unit->GetDimensions();
        // Zooming in stops at the length of the unit's dimensions: 3 by 4 by 12 gives 13.
        setDist = std::max(setDist * (1.0f - 0.5f * s), std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }

    if (s > 0.0f) {
        // The share of the gap closed this frame: half at a 0.1 s step, all of it from 0.2 s up.
        // Without the cap a long frame would overshoot the target.
        const float f = std::min(5.0f * s, 1.0f);
        curPitch += (setPitch - curPitch) * f;
        curYaw += (setYaw - curYaw) * f;
        curDist += (setDist - curDist) * f;
    }
    Place(camera, unit, curPitch, curYaw, curDist);
    RenderExternalView(camera, 1, true);
}
