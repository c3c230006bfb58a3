/*
 * Turns a unit's pose and the player's sticks into targets for that player's camera record, once
 * per tick. Update picks the first-person, zoomed or chase mode and builds a target matrix.
 * SetTargetMatrix derives position, yaw, pitch and range from it, lets the camera areas change
 * them, and has CheckAngles crop the range last. The record's own Update then moves the camera
 * toward these targets. The range target starts again from the full distance each tick, so a crop
 * does not build up.
 */
#include "game/views/player/GameCameraFollow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KedoCRC.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/app/Controller.h"
#include "game/app/GameWorlds.h"
#include "game/app/PlayerPad.h"
#include "game/app/SimControls.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/shell/ShellState.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/hud/CrossHairManager.h"

namespace {

constexpr float kQuarterPi = 3.1415927f / 4.0f;
constexpr float kHalfPi = 3.1415927f / 2.0f;

// Moves a value toward a goal by the fraction k * dt of the difference, clamped to 0..1.
void Approach(float& value, float goal, float k, float dt) {
    // With k = 5 and a tick of 1/60 s a step covers 1/12 of the gap; from 0.2 s upward it lands on
    // the goal instead of overshooting.
    const float f = k * dt;
    if (f <= 0.0f) return;
    if (f >= 1.0f) {
        value = goal;
        return;
    }
    value += (goal - value) * f;
}

KedoVector3 Row(const KedoVector4& row) {
    return {row.x, row.y, row.z};
}

// The controls of the player's pad. Without the main loop's controls the sticks and buttons read
// as released.
const SIM_CONTROLS* ControlsOf(const GameObject* unit) {
    return PlayerViews::Controls(PlayerPad::Of(unit->GetPlayerIndex()));
}

} // namespace

void GameCameraFollow::Update(GameCamera& c, GameObject* unit, float dt) {
    if (!unit) return;
    const SIM_CONTROLS* controls = ControlsOf(unit);
    CrossHairManager* crossHair = CrossHairManager::Instance(c.id);
    if (crossHair) crossHair->Update(unit, dt);

    const KedoMatrix w = unit->GetWorldMatrix();
    const KedoMatrix e = PlayerViews::EyePoint(unit)->GetWorldMatrix();

    const bool toggle = controls && controls->camera_toggle;
    // Acts only on the tick the button goes down, so holding it does not flip the mode repeatedly.
    if (toggle && !c.toggleHeld) {
        c.firstPerson = !c.firstPerson;
        if (!MultiplayerManager::IsEnabled()) {
            if (PlayerProfile::tProfile* profile = PlayerProfile::GetCurProfile())
                profile->gameOpt.cameraMode = c.firstPerson ? 1 : 0;
        }
    }
    c.toggleHeld = toggle;

    const float look = controls ? controls->look : 0.0f;
    const float pitchStick = controls ? controls->pitch : 0.0f;

    if (c.firstPerson) {
        // Full stick looks 45 degrees aside. The goal is an offset, so releasing the stick lets
        // the view drift back to the centre.
        Approach(c.lookYaw, kQuarterPi * look, 5.0f, dt);
        Approach(c.lookPitch, kQuarterPi * pitchStick, 5.0f, dt);
        if (crossHair) crossHair->reticleBlendRate = 1.0f;
        SetTargetMatrix(c, e, unit);
    } else if (c.zoomed && !c.directControls) {
        auto* controller = static_cast<Controller*>(unit->GetUserData(GameSimWorld::CRC_CONTROLLER));
        // Without a controller the targets of the previous tick stay, and the follow step below
        // still runs.
        if (controller) {
            Approach(c.lookYaw, kQuarterPi * look, 2.0f, dt);
            Approach(c.lookPitch, kQuarterPi * pitchStick, 2.0f, dt);
            // The eye's own direction serves when there is no object of interest to aim at.
            KedoVector3 aim = Row(e.front);
            if (KedoObject* interest = controller->GetInterest())
                aim = interest->GetCollisionWorldPosition() - Row(e.position);
            if (crossHair) crossHair->reticleBlendRate = 0.5f;
            SetTargetMatrix(c, DirectionMatrix(aim, Row(w.up), Row(e.position)), unit);
        }
    } else {
        if (c.directControls)
            c.lookYaw = 0.0f;
        else
            Approach(c.lookYaw, kHalfPi * look, 5.0f, dt);
        Approach(c.lookPitch, kQuarterPi * pitchStick, 5.0f, dt);
        // An eye ratio of 0 follows the body and 1 the eye; 0.25 mixes three quarters body with
        // one quarter eye.
        const KedoVector3 aim = Row(w.front) * (1.0f - c.eyeRatio) + Row(e.front) * c.eyeRatio;
        KedoMatrix m = DirectionMatrix(aim, Row(w.up), Row(w.position));
        // The offset is given in the blended frame, so it turns with the aim; the w of 1 lets the
        // translation apply.
        m.position = m.TransformVector(KedoVector4(c.offset, 1.0f));
        m.position.w = 1.0f;
        if (crossHair) crossHair->reticleBlendRate = 1.0f;
        SetTargetMatrix(c, m, unit);
        // The look stick turns a camera with direct controls itself, at up to 2.5 rad/s.
        if (c.directControls && !c.zoomed && std::fabs(look) > 0.1f) {
            // Done after SetTargetMatrix, which would overwrite the yaw target. Yaw, target and
            // heading are set alike, so the follow step has no gap to close and the next tick
            // starts from this heading. Full stick turns about 0.042 rad in a tick of 1/60 s.
            c.yawTarget = c.yaw + 2.5f * look * dt;
            CropAngle(c.yawTarget);
            c.heading = c.yaw = c.yawTarget;
        }
    }
    c.Update(dt);
}

void GameCameraFollow::SetTargetMatrix(GameCamera& c, const KedoMatrix& m, GameObject* unit) {
    c.targetPosition = Row(m.position);
    c.rangeTarget = c.distance;
    const float frontYaw = std::atan2(m.front.x, m.front.z);
    // Rounding can push the component just past 1, where asin would give NaN.
    const float frontPitch = std::asin(std::clamp(m.front.y, -1.0f, 1.0f));
    if (c.firstPerson || !c.directControls) {
        // A front pointing straight up or down has no heading, so the last yaw and pitch targets
        // are kept.
        if (m.front.x != 0.0f || m.front.z != 0.0f) {
            c.yawTarget = frontYaw;
            CropAngle(c.yawTarget);
            // Camera pitch counts downward and the front's pitch upward, hence the subtraction: an
            // angle of 0.5 with the nose up by 0.2 gives 0.3.
            c.pitchTarget = (c.zoomed || c.firstPerson ? 0.0f : c.angle) - frontPitch;
        }
        if (c.firstPerson || c.zoomed)
            c.matrix = PitchYawMatrix(c.lookPitch, c.lookYaw, KedoVector3(0.0f, 0.0f, 0.0f)) * m;
    } else {
        if (c.zoomed) {
            c.yawTarget = frontYaw;
            CropAngle(c.yawTarget);
            // Remembered so that the chase view starts from the zoomed direction when the zoom
            // ends.
            c.heading = c.yawTarget;
            c.snap = false;
        } else {
            c.yawTarget = c.heading;
            // The unit's physics is its transform.
            const KedoTransform* body = unit ? unit->GetTransform() : nullptr;
            // The speed is compared squared: 25 stands for 5 m/s, and exactly 5 does not yet turn
            // the camera. Without a transform the unit counts as standing.
            const KedoVector3 v = body ? body->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
            // A unit that stands keeps its camera; one that moves is followed from behind.
            if (DotProduct(v, v) > 25.0f || c.snap) c.yawTarget = frontYaw;
            CropAngle(c.yawTarget);
        }
        c.pitchTarget = c.angle - frontPitch;
    }
    // The areas come before the collision check, so a range set by an area is cropped at walls
    // too.
    c.ApplyAreas(Row(m.position));
    CropAngle(c.yawTarget);
    CheckAngles(c, unit);
}

void GameCameraFollow::CheckAngles(GameCamera& c, GameObject* unit) {
    PhysicsManager* physics = PhysicsManager::Get();
    if (!physics) return;
    // The current angles are used, not the targets, so the rays run back along the view as it is
    // now.
    const float p = c.pitch + c.lookPitch;
    const float y = c.yaw + c.lookYaw;
    const KedoVector3 d(std::cos(p) * std::sin(y), -std::sin(p), std::cos(p) * std::cos(y));
    KedoVector3 side(-d.z, 0.0f, d.x);
    const float len2 = DotProduct(side, side);
    // Scaled to 0.8 m to each side; a view straight up or down has no sideways direction and gets
    // none.
    side = len2 > 0.0f ? side * (0.8f / std::sqrt(len2)) : KedoVector3(0.0f, 0.0f, 0.0f);
    const KedoVector3 up(0.0f, 0.5f, 0.0f);
    // The extra 0.1 m is taken off again at the end, which keeps the camera just short of the
    // wall. With a range of 10 and a hit 3 m back, the fraction is 3 / 10.1 and the result 2.9.
    const float reach = 0.1f + c.rangeTarget;
    const KedoVector3 starts[4] = {c.targetPosition + side + up, c.targetPosition - side + up,
                                   c.targetPosition + side - up, c.targetPosition - side - up};
    static const unsigned int kSphere = CalcStrID("sphere", 0);
    float nearest = 1.0f;
    for (const KedoVector3& start : starts) {
        KedoObject* hit = nullptr;
        KedoVector3 normal(0.0f, 1.0f, 0.0f);
        float f = physics->RayHit(unit, &hit, start, start - d * reach, normal);
        // Objects without a shape, and round ones (units), do not push the camera in.
        KedoCollision* shape = hit ? hit->GetCollision() : nullptr;
        if (!hit || !shape || shape->GetNameCRC() == kSphere) f = 1.0f;
        nearest = std::min(nearest, f);
    }
    // The floor wins over the wall: a hit at 0.5 m would give 0.4 and is raised to 1.3.
    c.rangeTarget = std::max(1.3f, nearest * reach - 0.1f);
}
