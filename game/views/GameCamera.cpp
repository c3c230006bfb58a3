/*
 * Keeps one camera record per player and turns the targets set for it into a smoothly moving view.
 * The registered tick and ApplyAreas shape the targets, Update(dt) moves the current values toward
 * them, and SetupCamera builds a matrix from the current values, adds the shake and hands it to
 * the renderer camera. SetupCameraData has to find class settings first, as the follow step and
 * new shakes skip a record without them. The records, the links and the console variables are
 * shared by the whole program, and the console works on player 0's record alone.
 */
#include "game/views/GameCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/config/Console.h"
#include "engine/config/FScope.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "game/entity/GameEntity.h"
#include "game/views/CameraInfo.h"
#include "game/views/ViewManager.h"
#include "platform/input/Input.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

GameCamera gCameras[GameCamera::kPlayers];
GameCamera::Links gLinks;

// Null before Init and after Destroy, so each use checks them first.
VarSys::VarItemFloat* gPositionTension = nullptr;
VarSys::VarItemFloat* gYawTension = nullptr;
VarSys::VarItemFloat* gPitchTension = nullptr;

// The records know their player from construction order.
[[maybe_unused]] const bool gNumbered = [] {
    // This has to stay below gCameras: objects of one source file are initialised in the order of
    // their definition.
    for (int i = 0; i < GameCamera::kPlayers; ++i) gCameras[i].id = i;
    return true;
}();

// The accelerating follow of an angle a with rate v toward t: the step grows with the rate while
// the target is further away than one step, and is the remaining (wrapped) difference once it is
// within reach; tension k scales how much of the step is taken.
void Follow(float& a, float& v, float t, float k, float accel, float dt) {
    float d = t - a;
    if (std::fabs(d) <= 0.001f) {
        v = 0.0f;
        return;
    }
    CropAngleDiff(d);
    float step;
    if (d * d > (v * dt) * (v * dt)) {
        step = d > 0.0f ? v * dt : -v * dt;
        v += accel * k * dt;
    } else {
        step = t - a;
        CropAngleDiff(step);
    }
    if (step == 0.0f) return;
    CropAngleDiff(step);
    // The fraction is capped at the whole step, so a long tick or a high tension cannot carry the
    // angle past its target.
    a += dt * k > 1.0f ? step : step * dt * k;
    CropAngle(a);
}

// Moves an angle toward a target by the fraction g of the wrapped difference (all of it above 1).
void Slew(float& a, float t, float g) {
    float d = t - a;
    CropAngleDiff(d);
    if (d == 0.0f) return;
    a += g > 1.0f ? d : d * g;
    CropAngle(a);
}

// The clamp uses the variable's own limits. The callback is triggered by hand after the value is
// set; ProcessCommand has a branch for each tension that reads the variable back into player 0's
// record.
void TakeTension(VarSys::VarItemFloat* var, float value) {
    if (!var) return;
    var->SetFloat(std::clamp(value, var->GetMinimum(), var->GetMaximum()));
    var->TriggerCallBack();
}

// Handles one scope of a camera file. A scope that FromScope rejects is dropped, and the rest are
// appended in file order, which ApplyAreas depends on.
void AreaScope(FScope* scope) {
    GameCameraArea area;
    if (GameCameraArea::FromScope(scope, area)) gCameras[0].areas.push_back(area);
}

} // namespace

void CropAngle(float& a) {
    if (a >= kTwoPi)
        a -= kTwoPi;
    else if (a < 0.0f)
        a += kTwoPi;
}

// Two angles in [0, 2π) differ by less than a full turn, so a single correction is enough for
// them. For example 3.5 becomes about -2.783, the shorter way round.
void CropAngleDiff(float& a) {
    if (a >= kPi)
        a -= kTwoPi;
    else if (a < -kPi)
        a += kTwoPi;
}

// The up direction wins: the right row is made from up and front, then the front is rebuilt from
// right and up. That last product needs no normalising, since both factors are unit vectors at
// right angles. The given front must not be parallel to up, or there is no right direction to
// find.
KedoMatrix NormalMatrix(const KedoVector3& front, const KedoVector3& up, const KedoVector3& position) {
    const KedoVector3 u = Normalize(up);
    const KedoVector3 r = Normalize(CrossProduct(u, front));
    const KedoVector3 f = CrossProduct(r, u);
    return {KedoVector4(r, 0.0f), KedoVector4(u, 0.0f), KedoVector4(f, 0.0f), KedoVector4(position, 1.0f)};
}

void PlaceCamera(KedoCamera* camera, const KedoMatrix& m) {
    if (!camera) return;
    camera->SetRotation(KedoQuaternion(m));
    camera->SetPosition(m.position);
    camera->UpdatePosition(0.0f);
}

GameCamera* GameCamera::Instance(int player) {
    return player >= 0 && player < kPlayers ? &gCameras[player] : nullptr;
}

// The links are copied, so the caller's structure need not outlive the call.
void GameCamera::SetLinks(const Links& links) {
    gLinks = links;
}
const GameCamera::Links& GameCamera::GetLinks() {
    return gLinks;
}

void GameCamera::ResetRecords() {
    for (int i = 0; i < kPlayers; ++i) {
        gCameras[i] = GameCamera{};
        // A fresh record has id 0, so each player's number has to be put back. The links and the
        // console variables are left as they are.
        gCameras[i].id = i;
    }
}

void GameCamera::SetupCameraData(GameEntity* unit) {
    // A class with camera settings (a craft's "[Camera]" block) hands them out.
    const CameraInfo* info = unit ? unit->GetClassCameraInfo() : nullptr;
    // Settings exist only when there is a unit, which is why the unit can be used in this branch
    // without another check.
    if (info) {
        offset = KedoVector3(info->offsetX, info->offsetY, info->offsetZ);
        angle = info->angle;
        distance = info->distance;
        eyeRatio = info->eyeRatio;
        positionTension = info->positionTension;
        yawTension = info->yawTension;
        pitchTension = info->pitchTension;
        directControls = (unit->GetObjectFlags() & OBJECT_FLAG_DIRECTCONTROLS) != 0;
        hasClassCamera = true;
    } else {
        offset = KedoVector3(0.0f, 2.0f, 0.0f);
        angle = 0.3f;
        distance = 10.0f;
        eyeRatio = 1.0f;
        yawTension = 3.0f;
        pitchTension = 10.0f;
        positionTension = 10.0f;
        // Without class settings the defaults are stored, but the cleared flag makes Update(dt)
        // return at once and keeps new shakes away.
        hasClassCamera = false;
    }
    // The console variables mirror player 0 only; another player's change of unit must not
    // overwrite them.
    if (id == 0) {
        TakeTension(gYawTension, yawTension);
        TakeTension(gPitchTension, pitchTension);
        TakeTension(gPositionTension, positionTension);
    }
    // A shake belongs to the unit that was left and must not go on with the new one.
    shakeTime = shakeFade = shakeStrength = 0.0f;
    snap = true;
}

void GameCamera::Update(GameObject* unit, float dt) {
    if (gLinks.tick) gLinks.tick(*this, unit, dt);
}

void GameCamera::ApplyAreas(const KedoVector3& at) {
    for (const GameCameraArea& area : areas) {
        // The weight is measured at the given point, while GetData below is handed the target
        // position.
        const float w = area.Weight(at);
        if (!(w > 0.0f)) continue;
        // The values start as the present targets, so any that GetData leaves alone blends to no
        // change. Each area sees the result of the areas before it, which makes their order
        // matter.
        float p = pitchTarget, y = yawTarget, r = rangeTarget;
        area.GetData(targetPosition, p, y, r);
        // A camera point ignores the size of its weight and sets current values and targets alike,
        // so the view cuts there instead of gliding. Later areas can still blend the targets away
        // from it.
        if (area.kind == GameCameraArea::kCameraPoint) {
            pitch = pitchTarget = p;
            yaw = yawTarget = y;
            range = rangeTarget = r;
            position = targetPosition;
            continue;
        }
        float dp = p - pitchTarget;
        CropAngleDiff(dp);
        if (dp != 0.0f) {
            pitchTarget += dp * w;
            CropAngle(pitchTarget);
        }
        // The area's yaw is wrapped before the subtraction so that the difference stays within
        // reach of one correction.
        CropAngle(y);
        float dy = y - yawTarget;
        CropAngleDiff(dy);
        if (dy != 0.0f) {
            yawTarget += dy * w;
            CropAngle(yawTarget);
        }
        // Range is a plain length and blends without wrapping: a target of 20, an area range of 10
        // and a weight of 0.25 give 17.5.
        rangeTarget = rangeTarget * (1.0f - w) + r * w;
    }
}

void GameCamera::Update(float dt) {
    // The early return also leaves snap set, so the jump still happens once class settings arrive.
    if (!hasClassCamera) return;
    if (dt < 0.0f) dt = 0.001f;
    if (firstPerson) {
        position = targetPosition;
        yaw = yawTarget;
        pitch = pitchTarget;
        yawRate = pitchRate = 0.0f;
        // The zero stays behind as the current range, so after this mode the chase view pulls back
        // gradually unless snap is set.
        range = 0.0f;
    } else if (zoomed && !directControls) {
        // While zoomed the aim point follows without lag and only the angles are smoothed, with a
        // gentler acceleration than the 8 of the chase view.
        position = targetPosition;
        if (snap) {
            yaw = yawTarget;
            pitch = pitchTarget;
            yawRate = pitchRate = 0.0f;
        } else {
            CropAngle(yaw);
            CropAngle(pitch);
            Follow(yaw, yawRate, yawTarget, yawTension, 5.0f, dt);
            Follow(pitch, pitchRate, pitchTarget, pitchTension, 5.0f, dt);
        }
        range = 0.0f;
    } else if (snap) {
        position = targetPosition;
        // The heading has to jump too, or a unit with direct controls would next turn the yaw back
        // toward an old heading.
        heading = yaw = yawTarget;
        pitch = pitchTarget;
        yawRate = pitchRate = 0.0f;
        range = rangeTarget;
    } else {
        // This is the share of the remaining way: a step of 0.02 with tension 10 covers a fifth of
        // it. The cap at 1 prevents overshoot on long steps.
        const float t = std::min(dt * positionTension, 1.0f);
        position = position * (1.0f - t) + targetPosition * t;
        CropAngle(yaw);
        CropAngle(pitch);
        if (directControls) {
            // The heading turns toward the target at 1 rad/s along the shorter arc.
            float d = yawTarget - heading;
            CropAngleDiff(d);
            if (std::fabs(d) <= dt)
                heading = yawTarget;
            else
                heading += d > 0.0f ? dt : -dt;
            CropAngle(heading);
            // The yaw chases the slowly turning heading, not the target itself, so a sudden change
            // of target is smoothed twice. Pitch has no such middle stage.
            Slew(yaw, heading, dt * yawTension);
            Slew(pitch, pitchTarget, dt * pitchTension);
        } else {
            Follow(yaw, yawRate, yawTarget, yawTension, 8.0f, dt);
            Follow(pitch, pitchRate, pitchTarget, pitchTension, 8.0f, dt);
        }
        CropAngle(pitch);
        // The range falls at once (a wall came between) and grows back slowly.
        if (rangeTarget < range)
            range = rangeTarget;
        else
            range += (rangeTarget - range) * std::min(6.0f * dt, 1.0f);
    }
    snap = false;
}

void GameCamera::SetupCamera(KedoCamera* camera) {
    // In first person the matrix is used as it stands, so it must have been filled before this
    // call. Otherwise the eye is set back from the aim point along the view direction; the look
    // angles are added only here and never enter the followed values.
    if (!firstPerson) {
        const float p = pitch + lookPitch;
        const float y = yaw + lookYaw;
        const KedoVector3 f(std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p));
        eyePosition = position - f * range;
        matrix = DirectionMatrix(f, KedoVector3(0.0f, 1.0f, 0.0f), eyePosition);
    }
    // While paused the shake neither runs down nor moves the view, but the camera is still placed.
    if (!KedoTime::IsPaused()) {
        if (shakeTime > 0.0f) {
            const float scale = gLinks.timeScale ? gLinks.timeScale() : 1.0f;
            // Dividing by the time scale makes the countdown independent of slow motion if the
            // step is already scaled: a step of 0.01 at scale 0.5 takes off 0.02. A scale of zero
            // or less stops the countdown and avoids the division.
            if (scale > 0.0f) shakeTime -= KedoTime::GetStep() / scale;
        }
        if (shakeTime > 0.0f) {
            // Full strength holds until the remaining time drops below the fade, then falls in a
            // line: 0.25 left of a 0.5 fade gives half. A fade of 0 never reaches the division,
            // because the remaining time is above 0 here.
            const float f = shakeTime < shakeFade ? shakeTime / shakeFade : 1.0f;
            const float a = 0.1f * shakeStrength * f;
            float angles[3]; // roll, yaw, pitch, in the order they are drawn
            for (float& angle : angles) {
                // The two draws are separate statements because the order in which operands of one
                // expression are evaluated is not fixed. Their difference is centred on zero, so
                // the view trembles around its direction without a lean.
                const float first = KedoRandFloat();
                const float second = KedoRandFloat();
                angle = a * (second - first);
            }
            // The shake stands on the left, so it turns the view about the camera's own axes. It
            // has no translation, and the eye stays in place.
            matrix =
                PitchYawRollMatrix(angles[2], angles[1], angles[0], KedoVector3(0.0f, 0.0f, 0.0f)) * matrix;
        }
    }
    PlaceCamera(camera, matrix);
}

void GameCamera::StartShake(float hold, float fade, float strength) {
    const float total = hold + fade;
    // The comparison is with the time left, not the original length: with 2.0 left, a new shake of
    // 1.0 + 0.5 changes nothing, but the rumble below is still started again from the running
    // values.
    if (shakeTime <= 0.0f || shakeTime < total) {
        shakeTime = total;
        shakeFade = fade;
        shakeStrength = strength;
    }
    Rumble();
}

void GameCamera::Rumble() {
    // Weak shakes do not reach the pad, nor do those of players without a live object. With no
    // playerLive link there is no rumble at all.
    if (!(shakeStrength > 0.1f) || !gLinks.playerLive || !gLinks.playerLive(id)) return;
    const int pad = gLinks.padOf ? gLinks.padOf(id) : id;
    if (pad >= 0 && pad < Input::kPadCount)
        Input::StartForce(pad, std::min(shakeStrength, 1.0f) * shakeTime, false);
}

void GameCamera::ApplyShake(float hold, float fade, float strength) {
    if (hasClassCamera) StartShake(hold, fade, strength);
}

void GameCamera::Shake(float hold, float fade, float strength) {
    for (GameCamera& c : gCameras) c.ApplyShake(hold, fade, strength);
}

void GameCamera::Shake(const KedoVector3& point, float radius, float hold, float fade, float strength) {
    for (GameCamera& c : gCameras) {
        if (!c.hasClassCamera) continue;
        const KedoVector3 d = c.eyePosition - point;
        const float dist = std::sqrt(DotProduct(d, d));
        // Written as a negation, this also turns away a radius of zero, so the division below has
        // a positive divisor.
        if (!(dist < radius)) continue;
        const float k = dist / radius;
        // The strength falls with the square of the distance: at half the radius 1 - 0.25 = 0.75
        // of it remains.
        c.StartShake(hold, fade, strength * (1.0f - k * k));
    }
}

void GameCamera::FadeoutShake(float fade) {
    for (GameCamera& c : gCameras) {
        if (!c.hasClassCamera) continue;
        // Fade and remaining time are set together, so a long shake starts to weaken at once: 2.0
        // left with a fade of 0.5 becomes 0.5 left, at full strength and falling.
        c.shakeFade = fade;
        c.shakeTime = std::min(c.shakeTime, fade);
        Input::ClearForce();
        c.Rumble();
    }
}

bool GameCamera::ReadAreas(const char* fileName) {
    return ProcessConfig(fileName, AreaScope, false);
}

void GameCamera::Init() {
    const char* mission = gLinks.missionFile ? gLinks.missionFile() : nullptr;
    if (mission) {
        // The base name: no folder, no extension.
        const char* base = mission;
        for (const char* p = mission; *p; ++p)
            if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
        // The name is cut to 63 characters if longer, and with ".cam" added it still fits the 72
        // bytes below.
        char name[64];
        std::snprintf(name, sizeof name, "%s", base);
        // Only the last extension goes: "maps/a.b.mis" leads to "a.b.cam".
        if (char* dot = std::strrchr(name, '.')) *dot = '\0';
        if (name[0]) {
            char file[72];
            std::snprintf(file, sizeof file, "%s.cam", name);
            // The result is not used, so a mission without a camera file simply has no areas.
            ReadAreas(file);
        }
    }
    VarSys::RegisterHandler("camera", ProcessCommand, VarSys::kCallBack);
    // The limits span the whole float range, so the clamp in TakeTension leaves finite values
    // unchanged. SetupCameraData later replaces the zero with the unit's tension.
    gPositionTension =
        VarSys::CreateFloat("camera.positiontension", 0.0f, VarSys::kCallBack, -FLT_MAX, FLT_MAX);
    gYawTension = VarSys::CreateFloat("camera.yawtension", 0.0f, VarSys::kCallBack, -FLT_MAX, FLT_MAX);
    gPitchTension = VarSys::CreateFloat("camera.pitchtension", 0.0f, VarSys::kCallBack, -FLT_MAX, FLT_MAX);
    VarSys::CreateCmd("camera.info", 0);
    VarSys::CreateCmd("camera.position", 0);
}

void GameCamera::Destroy() {
    // The pointers are cleared before the items are deleted, so neither TakeTension nor
    // ProcessCommand can reach a variable that is gone.
    gPositionTension = gYawTension = gPitchTension = nullptr;
    VarSys::DeleteItem("camera");
    gCameras[0].areas.clear();
}

// Commands and changed variables both arrive here and are told apart by the checksum of their
// lower-case name; an unknown one is ignored.
void GameCamera::ProcessCommand(unsigned int crc) {
    GameCamera& c = gCameras[0];
    if (crc == CalcLowerCRC("camera.info", 0)) {
        Console::Message("offsetX = %5.2f", double(c.offset.x));
        Console::Message("offsetY = %5.2f", double(c.offset.y));
        Console::Message("offsetZ = %5.2f", double(c.offset.z));
        Console::Message("distance = %5.2f", double(c.distance));
        Console::Message("angle = %5.2f", double(c.angle));
    } else if (crc == CalcLowerCRC("camera.position", 0)) {
        // Unit and camera are looked up separately, so either half is printed even when the other
        // does not exist.
        if (GameEntity* unit = ViewManager::GetActiveEntity(0)) {
            const KedoVector3 p = unit->GetWorldPosition();
            Console::Message("Object X = %5.2f", double(p.x));
            Console::Message("Object Y = %5.2f", double(p.y));
            Console::Message("Object Z = %5.2f", double(p.z));
        }
        if (KedoCamera* camera = ViewManager::GetActiveCamera()) {
            const KedoVector3& p = camera->GetPosition();
            Console::Message("Camera X = %5.2f", double(p.x));
            Console::Message("Camera Y = %5.2f", double(p.y));
            Console::Message("Camera Z = %5.2f", double(p.z));
        }
    } else if (crc == CalcLowerCRC("camera.positiontension", 0)) {
        // The new tension works from the next follow step on and lasts until SetupCameraData takes
        // over another unit's settings.
        if (gPositionTension) c.positionTension = gPositionTension->GetFloat();
    } else if (crc == CalcLowerCRC("camera.yawtension", 0)) {
        if (gYawTension) c.yawTension = gYawTension->GetFloat();
    } else if (crc == CalcLowerCRC("camera.pitchtension", 0)) {
        if (gPitchTension) c.pitchTension = gPitchTension->GetFloat();
    }
}
