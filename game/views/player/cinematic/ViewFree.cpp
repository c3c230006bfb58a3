/*
 * Turns key and axis input into the motion of one camera pose held in static state. Process
 * updates the angles first, then moves along axes built from them, lets following override the
 * result, and last writes the pose to the active camera. Because the pose lives here and not in
 * the camera, Enter can put the camera back at it. Init resets everything except
 * sFollowActiveObject.
 */
#include "game/views/player/cinematic/ViewFree.h"

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "game/objects/model/GameObject.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "platform/input/Input.h"

KedoVector3 ViewFree::curPosit{0.0f, 0.0f, 0.0f};
float ViewFree::curYaw = 0.0f;
float ViewFree::curPitch = 0.0f;
float ViewFree::speedScale = 1.0f;
bool ViewFree::cursorOn = false;
bool ViewFree::sFollowActiveObject = false;
bool ViewFree::sSpeedLatch = false;
bool ViewFree::sCursorHeld = false;

namespace {

// Entries of the device's button and axis tables.
constexpr int kCursorToggle = 0x0F;
constexpr int kSlower[] = {0x33, 0x10E};
constexpr int kFaster[] = {0x34, 0x10F};
constexpr int kYawPlus = 0xCD, kYawMinus = 0xCB;
constexpr int kPitchPlus = 0xD0, kPitchMinus = 0xC8;
constexpr int kForward[] = {0x11, 0x10A}, kBack[] = {0x1F, 0x10B};
constexpr int kRight[] = {0x20, 0x117}, kLeft[] = {0x1E, 0x119};
constexpr int kUp[] = {0x21, 0x116}, kDown[] = {0x2F, 0x118};
constexpr int kFollowSwitch = 0xCF;
constexpr int kFollowHeld[] = {0xC7, 0x111};
constexpr int kLookYaw = 4, kLookPitch = 5, kSlide = 6, kLift = 9;

bool Held(int entry) {
    return PlayerViews::Discrete(entry);
}
bool Held(const int (&entries)[2]) {
    return Held(entries[0]) || Held(entries[1]);
}

float ClampPitch(float pitch) {
    return pitch < -ViewFree::kHalfPi  ? -ViewFree::kHalfPi
           : pitch > ViewFree::kHalfPi ? ViewFree::kHalfPi
                                       : pitch;
}

KedoVector3 Axis(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

} // namespace

void ViewFree::Init() {
    curPosit = KedoVector3(0.0f, 0.0f, 0.0f);
    curYaw = curPitch = 0.0f;
    speedScale = 1.0f;
    cursorOn = false;
    sSpeedLatch = sCursorHeld = false;
}

void ViewFree::Enter() {
    // Exit hides the cursor without clearing cursorOn, so coming back shows it again.
    if (cursorOn) Input::ShowCursor(true);
    Input::CenterMouse();
    if (KedoCamera* camera = ViewManager::GetActiveCamera()) {
        PlaceCamera(camera, PitchYawMatrix(curPitch, curYaw, curPosit));
        camera->UpdatePosition(0.0f);
    }
}

void ViewFree::Exit() {
    Input::ShowCursor(false);
}

void ViewFree::Process() {
    const float s = KedoTime::GetStep();
    const bool cursorKey = Held(kCursorToggle);
    // Acts on the press alone; a held key toggles once.
    if (cursorKey && !sCursorHeld) {
        cursorOn = !cursorOn;
        Input::ShowCursor(cursorOn);
    }
    sCursorHeld = cursorKey;

    const bool slower = Held(kSlower), faster = Held(kFaster);
    if (!sSpeedLatch && slower) speedScale *= 0.5f;
    if (!sSpeedLatch && faster) speedScale *= 2.0f;
    // Set while either speed key is down, so the next change needs a frame with both released.
    // Both pressed in the same frame cancel out: 0.5 * 2 = 1.
    sSpeedLatch = slower || faster;

    // The look axes turn the camera only while the cursor is hidden; the turning keys below work
    // either way.
    if (!cursorOn) {
        curYaw += PlayerViews::Analog(kLookYaw) * s;
        curPitch = ClampPitch(curPitch - PlayerViews::Analog(kLookPitch) * s);
    }
    if (Held(kYawPlus))
        curYaw += speedScale * s;
    else if (Held(kYawMinus))
        curYaw -= speedScale * s;
    if (Held(kPitchPlus))
        curPitch = ClampPitch(curPitch + speedScale * s);
    else if (Held(kPitchMinus))
        curPitch = ClampPitch(curPitch - speedScale * s);

    // Built from this frame's angles, so movement already follows the new heading. Only the axes
    // are used, hence the zero position.
    KedoMatrix m = PitchYawMatrix(curPitch, curYaw, KedoVector3(0.0f, 0.0f, 0.0f));
    const float step = kKeySpeed * speedScale * s;
    if (Held(kForward))
        curPosit = curPosit + Axis(m.front) * step;
    else if (Held(kBack))
        curPosit = curPosit - Axis(m.front) * step;
    // An axis value of 1 gives 30 metres per second at speed 1, and adds to the keys' movement.
    if (const float slide = PlayerViews::Analog(kSlide); slide != 0.0f)
        curPosit = curPosit + Axis(m.right) * (speedScale * slide * s * 30.0f);
    if (Held(kRight))
        curPosit = curPosit + Axis(m.right) * step;
    else if (Held(kLeft))
        curPosit = curPosit - Axis(m.right) * step;
    if (const float lift = PlayerViews::Analog(kLift); lift != 0.0f)
        curPosit = curPosit - Axis(m.up) * (speedScale * lift * s * 30.0f);
    if (Held(kUp))
        curPosit = curPosit + Axis(m.up) * step;
    else if (Held(kDown))
        curPosit = curPosit - Axis(m.up) * step;
    if (Held(kFollowSwitch)) sFollowActiveObject = true;
    if (Held(kFollowHeld) || sFollowActiveObject) {
        if (GameObject* unit = ViewManager::GetActiveObject(0)) {
            // Replaces the movement above, while yaw stays free. The position is stored, so
            // letting go of the held key leaves the camera hanging where it was.
            curPosit = unit->GetWorldPosition() + KedoVector3(0.0f, kFollowHeight, 0.0f);
            curPitch = kHalfPi;
        }
    }
    // Built again because position, and when following also pitch, changed after the first matrix.
    m = PitchYawMatrix(curPitch, curYaw, curPosit);
    if (KedoCamera* camera = ViewManager::GetActiveCamera()) {
        PlaceCamera(camera, m);
        camera->UpdatePosition(0.0f);
    }
}
