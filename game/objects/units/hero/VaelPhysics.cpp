/*
 * Turns trigger buttons into animated actions and weapon messages, one state handler per step.
 * ApplyDynamics reads the inputs, runs the handler for mState, lays any throttle override over the
 * input and only then runs the walker's step, so what a handler sets counts in the same step. The
 * handlers share the action channel: Start sets an animation going, Advance tells when it has
 * ended, and the handler picks the next state. Actions wind down through StateBlend back to
 * StateReady. The block pose has its own channel, updated from StateReady, though
 * CheckBulletDeflect can trigger a deflection from outside the step.
 */
#include "game/objects/units/hero/VaelPhysics.h"
#include "game/objects/model/RefHold.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoSphere.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/app/ControlChannels.h"
#include "game/app/Controller.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/hero/VaelClass.h"
#include "game/weapons/WeaponPhysics.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

#include <algorithm>
#include <cmath>

KEDO_TYPE_DEFINE(VaelPhysics);

namespace {

// Input channels the hero reads differently from the walker.
enum : unsigned int {
    kChannelLand = ControlChannel::kLand,
    kChannelDeflect = 9,
};

// The last frame of the block pose, between which and the first successive deflections alternate.
constexpr float kDeflectLastFrame = 0.9999f;

KedoVector3 V3(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

// A world point and direction in the axes of a matrix (x right, y up, z forward).
KedoVector3 LocalPoint(const KedoMatrix& m, const KedoVector3& world) {
    // The dot products undo the matrix only while its axes are unit length and at right angles. A
    // unit at (10, 0, 0) with front (1, 0, 0) sees the point (15, 0, 0) at z = 5.
    const KedoVector3 d = world - V3(m.position);
    return KedoVector3(DotProduct(d, V3(m.right)), DotProduct(d, V3(m.up)), DotProduct(d, V3(m.front)));
}

KedoVector3 LocalDirection(const KedoMatrix& m, const KedoVector3& world) {
    return KedoVector3(DotProduct(world, V3(m.right)), DotProduct(world, V3(m.up)),
                       DotProduct(world, V3(m.front)));
}

// Gives every pose the same weight, so pose 0 can speak for the whole channel in FirstWeight. A
// negative enabled leaves the flags as they are, which lets a fade change weights alone.
void SetWeights(KedoEffectorChannel* channel, float w, int enabled) {
    for (int i = 0; i < channel->GetPoseCount(); ++i) {
        channel->GetPose(i).weight = w;
        if (enabled >= 0) channel->GetPose(i).enabled = uint8_t(enabled);
    }
}

float FirstWeight(const KedoEffectorChannel* channel) {
    return channel->GetPoseCount() > 0 ? channel->GetPose(0).weight : 0.0f;
}

bool FirstEnabled(const KedoEffectorChannel* channel) {
    return channel->GetPoseCount() > 0 && channel->GetPose(0).enabled != 0;
}

} // namespace

// Indexed by mState, so the order must match the State enum entry for entry.
const VaelPhysics::StateOp VaelPhysics::kStateOps[kStates] = {
    &VaelPhysics::StateReady,   &VaelPhysics::StateWindup, &VaelPhysics::StateAttack,
    &VaelPhysics::StateRecover, &VaelPhysics::StateBlend,  &VaelPhysics::StateThrow,
    &VaelPhysics::StateControl, &VaelPhysics::StateCatch,  &VaelPhysics::StateForce,
    &VaelPhysics::StateHold};

// The root's z travel times rate over frame count is a speed, and dividing it by velocForward
// makes it a throttle. With rate 30, travel 4, 60 frames and velocForward 4 the result is 30 * 4 /
// 60 / 4 = 0.5.
float VaelPhysics::RootMotionThrottle(const KedoAnimation* a, float geometryScale, float velocForward) {
    if (!a) return 0.0f;
    if (a->GetCount() <= 0 || !((*a)[0].weight > 0.0f)) return kNoOverride;
    const float throttle =
        a->GetRate() * a->GetRootTranslation(geometryScale).z / float(a->GetFrameCount()) / velocForward;
    // An animation without frames or a walker that cannot walk has no pace to match.
    return std::isfinite(throttle) ? throttle : kNoOverride;
}

VaelPhysics::VaelPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const VaelClass& c)
    : WalkerPhysics(object, body, c), mWindup(c.windup), mAttackCount(c.attackCount),
      mAttackCycleCount(c.attackCycleCount), mDeflectLead(c.deflectLead), mDeflectHold(c.deflectHold),
      mThrowSound(Hold(c.throwSound)), mCatchSound(Hold(c.catchSound)), mDeflectSound(Hold(c.deflectSound)) {
    mActions[kThrowAnim] = c.throwAnim;
    mActions[kControlAnim] = c.control;
    mActions[kCatchAnim] = c.catchAnim;
    mActions[kDeflectAnim] = c.deflect;
    mActions[kForceAnim] = c.force;
    const float v = c.velocForward;
    mWindupThrottle = RootMotionThrottle(mWindup, geometryScale, v);
    for (int i = 0; i < kMaxAttacks; ++i) {
        mAttacks[i] = c.attacks[i];
        mRecovers[i] = c.recovers[i];
        mAttackThrottles[i] = RootMotionThrottle(mAttacks[i], geometryScale, v);
        mRecoverThrottles[i] = RootMotionThrottle(mRecovers[i], geometryScale, v);
    }
    for (int i = 0; i < kActions; ++i)
        mActionThrottles[i] = RootMotionThrottle(mActions[i], geometryScale, v);
}

VaelPhysics::VaelPhysics(const VaelPhysics& o, KedoObject* newObject)
    : WalkerPhysics(o, newObject), mWindup(o.mWindup), mAttackCount(o.mAttackCount),
      mAttackCycleCount(o.mAttackCycleCount), mDeflectLead(o.mDeflectLead), mDeflectHold(o.mDeflectHold),
      mWindupThrottle(o.mWindupThrottle), mThrowSound(Hold(o.mThrowSound)), mCatchSound(Hold(o.mCatchSound)),
      mDeflectSound(Hold(o.mDeflectSound)) {
    for (int i = 0; i < kMaxAttacks; ++i) {
        mAttacks[i] = o.mAttacks[i];
        mRecovers[i] = o.mRecovers[i];
        mAttackThrottles[i] = o.mAttackThrottles[i];
        mRecoverThrottles[i] = o.mRecoverThrottles[i];
    }
    for (int i = 0; i < kActions; ++i) {
        mActions[i] = o.mActions[i];
        mActionThrottles[i] = o.mActionThrottles[i];
    }
    // Without a skeleton both channels stay null: the block pose is never updated, and Advance
    // reports every animation as ended, so the states pass through without playing.
    if (!skeleton) return;
    if (KedoAnimation* deflect = mActions[kDeflectAnim]) {
        mDeflectChannel = skeleton->OpenChannel(CalcStrID("Deflect", 0));
        if (mDeflectChannel) {
            // The block pose never plays: it only shows the frame a deflection sets.
            mDeflectChannel->SelectAnimation(deflect, geometryScale);
            SetWeights(mDeflectChannel, 0.0f, 0);
            mDeflectChannel->SetRate(0.0f);
        }
    }
    mActionChannel = skeleton->OpenChannel(CalcStrID("Fire", 0));
    if (mActionChannel) {
        mActionChannel->SetPlays(0);
        SetWeights(mActionChannel, 0.0f, 0);
    }
}

VaelPhysics::~VaelPhysics() {
    Drop(mThrowSound);
    Drop(mCatchSound);
    Drop(mDeflectSound);
    StopThrowSound();
}

void VaelPhysics::Kill() {
    // A dead hero's blade hums no more.
    StopThrowSound();
    WalkerPhysics::Kill();
}

KedoTransform* VaelPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) VaelPhysics(*this, owner);
}

bool VaelPhysics::TakeMessage(unsigned int channel, MessagePort::Value value) {
    // The walker lands on channel 8; a hero does not. Channel 9 asks for a deflection.
    if (channel == kChannelLand) return true;
    if (channel != kChannelDeflect) return false;
    // Only a value below the lead counts as a request: with a lead of 0.4, a value of 0.3 asks for
    // a deflection and 0.5 does not.
    mDeflectRequest = MessagePort::ToFloat(value) < mDeflectLead ? 1 : 0;
    return true;
}

void VaelPhysics::ApplyDynamics(float dt) {
    // A request lasts one step, so the old one is cleared before the inputs can set a new one.
    mDeflectRequest = 0;
    ReadInputs();
    SetDeflecting(false);
    const StateOp op = kStateOps[mState];
    if (op) (this->*op)(dt);
    // The override replaces the throttle read from the inputs, so it must come after ReadInputs
    // and before the walker's step. kNoOverride is the largest float, so the test fails for it and
    // the input stands.
    if (mThrottleOverride < kNoOverride) throttle = mThrottleOverride;
    WalkerPhysics::ApplyDynamics(dt);
}

void VaelPhysics::SetDeflecting(bool on) {
    if (StatusData* status = StatusData::Get(GetOwner())) status->deflecting = on;
}

void VaelPhysics::Start(KedoAnimation* animation, float throttleOverride, bool loop) {
    if (!mActionChannel) return;
    if (!animation) {
        // A missing animation ends at once: its state moves on at its next step.
        mActionChannel->SetPlays(0);
        return;
    }
    mActionChannel->SelectAnimation(animation, geometryScale);
    mActionChannel->SetPlays(loop ? KedoEffectorChannel::kUnlimitedPlays : 1u);
    // StateBlend leaves the poses disabled, so they must be enabled here to show again.
    if (!FirstEnabled(mActionChannel))
        for (int i = 0; i < mActionChannel->GetPoseCount(); ++i) mActionChannel->GetPose(i).enabled = 1;
    mThrottleOverride = throttleOverride;
}

void VaelPhysics::StartAttack(int index) {
    mAttackIndex = index;
    Start(mAttacks[index], mAttackThrottles[index]);
}

bool VaelPhysics::Advance(float dt) {
    if (!mActionChannel) return false;
    mActionChannel->AdvanceTime(dt);
    return mActionChannel->GetPlays() != 0;
}

void VaelPhysics::FadeIn(KedoEffectorChannel* channel, float rate, float dt) {
    const float w = FirstWeight(channel) + rate * dt;
    SetWeights(channel, w < 1.0f ? w : 1.0f, -1);
}

// Calls fn for the weapon ports of the group among the controller's outputs. fn returns false to
// stop, and the weapon it stopped at is still counted. A unit without a controller gives 0, which
// StateThrow takes to mean that the thrower is gone.
template <class Fn>
int VaelPhysics::ForEachWeapon(int group, Fn fn) {
    KedoObject* object = GetOwner();
    auto* controller =
        object ? static_cast<Controller*>(object->GetUserData(Controller::kUserDataId)) : nullptr;
    if (!controller) return 0;
    int count = 0;
    for (auto* node = controller->GetOutputs().GetFirst(); node; node = node->Next()) {
        MessagePort* port = node->GetValue();
        if (!port || port->GetType() != PORT_WEAPON) continue;
        auto* weapon = KedoCast<WeaponPhysics>(port->GetOwner());
        if (!weapon || (group >= 0 && weapon->triggerGroup != group)) continue;
        ++count;
        if (!fn(*port, *weapon)) break;
    }
    return count;
}

int VaelPhysics::Send(int group, unsigned int channel, unsigned int value) {
    return ForEachWeapon(group, [&](MessagePort& port, WeaponPhysics&) {
        port.Push(channel, MessagePort::Value(value), false);
        return true;
    });
}

void VaelPhysics::PlayOnce(Sound* sound) {
    if (!sound || !GetOwner()) return;
    sound->PlayInit();
    if (Sample* sample = sound->GetChosenSample())
        sample->Play3D(sound, GetOwner()->GetWorldPosition(), 0.0f, -1.0f);
}

void VaelPhysics::StopThrowSound() {
    if (mThrowController) mThrowController->Stop();
    Drop(mThrowController);
}

// Steers by the sideways share of the distance times gain, plus a lead for the target's sideways
// motion: v.x / d is an angular rate, taken relative to the unit's turn rate. A still target at
// local (3, 0, 4) with gain 5 gives 5 * 3 / 5 = 3, clamped to 1. With v.x = 2, d = 10 and a turn
// rate of 2 the lead is 0.1.
void VaelPhysics::Face(const KedoObject* at, float gain) {
    const KedoMatrix M = GetOwner()->GetObjectMatrix();
    const KedoVector3 p = LocalPoint(M, at->GetWorldPosition());
    const KedoVector3 v = LocalDirection(M, at->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f)));
    const float d = std::sqrt(DotProduct(p, p));
    if (!(d > 0.0f)) return;
    const float turn = GetOmegaTurn();
    const float lead = turn != 0.0f ? (v.x / d) / turn : 0.0f;
    steer = std::clamp(gain * p.x / d + lead, -1.0f, 1.0f);
}

// Button 0 wins over 1, and 1 over 2 when both could act. A step that starts an action returns
// before the block pose is updated.
void VaelPhysics::StateReady(float dt) {
    if (buttons[0]) {
        if (mWindup) {
            Start(mWindup, mWindupThrottle);
            mState = kWindup;
        } else {
            StartAttack(0);
            mState = kAttack;
        }
        return;
    }
    StatusData* status = StatusData::Get(GetOwner());
    for (int group = 1; group <= 2; ++group) {
        if (!buttons[group]) continue;
        bool go = false;
        ForEachWeapon(group, [&](MessagePort&, WeaponPhysics& weapon) {
            // One weapon of the group that is ready and has its ammo is enough, and the search
            // stops there. Without status data the action does not start.
            go = weapon.IsReady() && status && status->IsEnoughAmmo(group, weapon.GetAmmoCost(), false);
            return !go;
        });
        if (!go) continue;
        if (group == 1) {
            Start(mActions[kThrowAnim], mActionThrottles[kThrowAnim]);
            mState = kThrow;
        } else {
            Start(mActions[kForceAnim], mActionThrottles[kForceAnim]);
            mState = kForce;
        }
        return;
    }
    if (mDeflectChannel) UpdateDeflectChannel(dt);
}

void VaelPhysics::StateWindup(float dt) {
    if (Advance(dt)) {
        FadeIn(mActionChannel, 5.0f, dt);
        return;
    }
    StartAttack(0);
    mState = kAttack;
}

void VaelPhysics::StateAttack(float dt) {
    const bool playing = Advance(dt);
    // Weapons of all groups get 1 on each playing step and 0 on the step the animation ends. The 0
    // goes out before a chained attack starts, so a release lies between two swings.
    Send(-1, WeaponPhysics::CHANNEL_PRIMARY, playing ? 1u : 0u);
    if (playing) {
        FadeIn(mActionChannel, 5.0f, dt);
        return;
    }
    // Holding button 0 chains the next attack. With 3 attacks and 2 cycle entries the index runs
    // 0, 1, 2, 3, 4 and then 3, 4 again, because 5 wraps to the attack count. With no cycle
    // entries the combo ends after index 2.
    if (buttons[0] && (mAttackCycleCount > 0 || mAttackIndex + 1 < mAttackCount)) {
        int next = mAttackIndex + 1;
        if (next >= mAttackCount + mAttackCycleCount) next = mAttackCount;
        StartAttack(next);
        return;
    }
    Start(mRecovers[mAttackIndex], mRecoverThrottles[mAttackIndex]);
    mState = kRecover;
}

void VaelPhysics::StateRecover(float dt) {
    if (Advance(dt)) return;
    mThrottleOverride = kNoOverride;
    mState = kBlend;
}

void VaelPhysics::StateBlend(float dt) {
    if (!mActionChannel) {
        mState = kReady;
        return;
    }
    // Fades out at 3 per second, so a full weight takes a third of a second.
    const float w = FirstWeight(mActionChannel) - 3.0f * dt;
    if (w > 0.0f) {
        SetWeights(mActionChannel, w, -1);
        return;
    }
    SetWeights(mActionChannel, 0.0f, 0);
    mState = kReady;
}

void VaelPhysics::StateThrow(float dt) {
    if (const auto* target = KedoCast<KedoObject>(attached)) Face(target, 10.0f);
    if (Advance(dt)) {
        FadeIn(mActionChannel, 5.0f, dt);
        return;
    }
    if (ForEachWeapon(1, [](MessagePort&, WeaponPhysics&) { return true; }) == 0) {
        // The thrower went away during the throw: nothing is thrown and the hero stands down.
        mThrottleOverride = kNoOverride;
        mState = kBlend;
        return;
    }
    if (mThrowSound) {
        // An earlier hum is stopped first, because mThrowController holds a reference and is about
        // to be overwritten.
        StopThrowSound();
        mThrowSound->PlayInit();
        if (Sample* sample = mThrowSound->GetChosenSample())
            mThrowController = sample->Play3DControlled(mThrowSound, true, 0.0f, -1.0f);
    }
    Start(mActions[kControlAnim], mActionThrottles[kControlAnim], true);
    // The throw message goes out only now that the throw animation has ended; StateControl sends
    // the matching 0 from the next step on.
    Send(1, WeaponPhysics::CHANNEL_SECONDARY, 1u);
    mState = kControl;
}

void VaelPhysics::StateControl(float dt) {
    Advance(dt);
    // The first weapon of group 1 decides: once it is ready again the blade counts as caught. An
    // empty group leaves caught true, so the hero does not stay in this state when its thrower
    // disappears.
    bool caught = true;
    ForEachWeapon(1, [&](MessagePort& port, WeaponPhysics& weapon) {
        port.Push(WeaponPhysics::CHANNEL_SECONDARY, MessagePort::Value(0), false);
        if (weapon.IsReady()) return false;
        caught = false;
        if (GameObject* blade = weapon.GetOrdnance()) {
            Face(blade, 5.0f);
            if (auto* positioned = KedoCast<SoundController3D>(mThrowController))
                positioned->SetPosition(blade->GetWorldPosition());
        }
        return true;
    });
    if (!caught) return;
    StopThrowSound();
    PlayOnce(mCatchSound);
    Start(mActions[kCatchAnim], mActionThrottles[kCatchAnim]);
    mState = kCatch;
}

void VaelPhysics::StateCatch(float dt) {
    if (Advance(dt)) return;
    mThrottleOverride = kNoOverride;
    mState = kBlend;
}

void VaelPhysics::StateForce(float dt) {
    if (Advance(dt)) {
        FadeIn(mActionChannel, 10.0f, dt);
        return;
    }
    Send(2, WeaponPhysics::CHANNEL_SPECIAL, 1u);
    mState = kHold;
}

void VaelPhysics::StateHold(float) {
    // The hold ends at the first weapon of group 2 that is not firing, or at once when the group
    // is empty. Until then the throttle override of the power stays in force.
    bool done = true;
    ForEachWeapon(2, [&](MessagePort&, WeaponPhysics& weapon) {
        done = !weapon.IsFiring();
        return !done;
    });
    if (!done) return;
    mThrottleOverride = kNoOverride;
    mState = kBlend;
}

void VaelPhysics::Deflect() {
    mDeflectHoldLeft = mDeflectHold;
    // The frame flips only when the last block has faded out completely, so a pose on show does
    // not jump. From 0 it goes to 0.9999, and at the next flip back to 0.
    if (mDeflectChannel && !FirstEnabled(mDeflectChannel)) {
        mDeflectFrame = kDeflectLastFrame - mDeflectFrame;
        mDeflectChannel->SetFrame(mDeflectFrame);
    }
    SetDeflecting(true);
}

// Runs only in the ready state, so the hold time and the weight of the pose stand still during an
// action.
void VaelPhysics::UpdateDeflectChannel(float dt) {
    KedoObject* body = GetOwner();
    const KedoMatrix M = body->GetObjectMatrix();
    bool threat = false;
    const KedoCollision* own = body->GetCollision();
    if (!mDeflectRequest && own) {
        const KedoVector3 centre = V3(M.position) + V3(M.front) * kScanReach;
        KedoObject* list[kScanCapacity];
        const int n =
            PhysicsManager::Get()->GetOrdnanceInRange(body, centre, kScanReach, list, kScanCapacity);
        float bound = mDeflectLead;
        for (int i = 0; i < n; ++i) {
            const KedoObject* shot = list[i];
            if (shot->GetParent()) continue;
            const KedoVector3 p = LocalPoint(M, shot->GetWorldPosition());
            const KedoVector3 v = LocalDirection(M, shot->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f)));
            if (v.z > 0.0f) continue;
            const KedoCollision* shape = shot->GetCollision();
            const KedoVector3 size = shape ? shape->GetSphere().size : KedoVector3(0.0f, 0.0f, 0.0f);
            const float e = std::max(size.x, size.z);
            // Keeps shots within 45 degrees to either side of the front, widened by the shot's
            // size e. With e = 0.5 a shot at x = 3, z = 10 passes, and one at x = 6, z = 4 is
            // dropped because 4.5 < 6.
            if (p.z + e < std::fabs(p.x)) continue;
            KedoSphere box = own->GetSphere();
            // Growing the box by the shot's size lets the shot itself be traced as a point.
            box.size.x += e;
            box.size.z += e;
            KedoVector3 normal;
            // The second point of the ray is one second of flight away, so t is in seconds. A shot
            // closing at 40 on a box face 9 ahead gives 9 / 40 = 0.225, inside a lead of 0.4.
            const float t = box.RayBoxHit(p, p + v, normal);
            if (t < bound) {
                bound = t;
                threat = true;
            }
        }
    }
    if (mDeflectRequest || threat) {
        PlayOnce(mDeflectSound);
        Deflect();
    } else {
        mDeflectHoldLeft -= dt;
    }
    if (mDeflectHoldLeft > 0.0f) {
        FadeIn(mDeflectChannel, 10.0f, dt);
        // FadeIn leaves the enabled flags alone, so this second call turns the poses on.
        SetWeights(mDeflectChannel, FirstWeight(mDeflectChannel), 1);
        mThrottleOverride = mActionThrottles[kDeflectAnim];
    } else {
        const float w = FirstWeight(mDeflectChannel) - 3.0f * dt;
        SetWeights(mDeflectChannel, std::max(w, 0.0f), w > 0.0f ? 1 : 0);
        mThrottleOverride = kNoOverride;
    }
}

// Tests one shot much as the scan does, but as a point with no size added. The next ApplyDynamics
// clears the request set here; the hold time set by Deflect is what raises the pose in the
// following ready steps.
void VaelPhysics::CheckBulletDeflect(const KedoVector3& position, const KedoVector3& velocity) {
    if (mState != kReady || !mDeflectChannel) return;
    KedoObject* body = GetOwner();
    const KedoCollision* own = body ? body->GetCollision() : nullptr;
    if (!own) return;
    const KedoMatrix M = body->GetObjectMatrix();
    const KedoVector3 p = LocalPoint(M, position);
    const KedoVector3 v = LocalDirection(M, velocity);
    if (v.z > 0.0f || p.z < std::fabs(p.x)) return;
    KedoVector3 normal;
    if (!(own->GetSphere().RayBoxHit(p, p + v, normal) < mDeflectLead)) return;
    mDeflectRequest = 1;
    Deflect();
}
