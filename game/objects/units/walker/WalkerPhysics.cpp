/*
 * Moves a walker's body one physics step at a time, and answers the AI's questions about how to
 * drive it. Each step drains the input port into throttle, strafe and steer, probes the ground
 * along the legs' rest offset, and passes the results through WalkerDynamics to get a torque and a
 * new velocity. The commanded velocity is kept in the body's frame and carried from step to step,
 * so that starts and stops are gradual. The animation channels are then fed the velocity the body
 * really has, before the craft base takes its own step. Hits and landings share one channel, and
 * neither interrupts the other.
 */
#include "game/objects/units/walker/WalkerPhysics.h"
#include "game/objects/model/RefHold.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/ai/world/formations/FlockQueries.h"
#include "game/app/ControlChannels.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "platform/sound/Sound.h"

#include <algorithm>
#include <cmath>

KEDO_TYPE_DEFINE(WalkerPhysics);

namespace {

// The ground probe reaches this far past the rest height.
constexpr float kProbeReach = 1.125f;

KedoVector3 V3(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

// The first pose stands for the whole channel, since the code here enables a channel's poses
// together. A null channel or one without poses counts as inactive.
bool Active(const KedoEffectorChannel* channel) {
    return channel && channel->GetPoseCount() > 0 && channel->GetPose(0).enabled != 0;
}

} // namespace

WalkerPhysics::WalkerPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const WalkerClass& cls)
    : CraftPhysics(owner, desc, cls), mGravityScale(cls.gravityScale), mAccelSpring(cls.accelSpring),
      mAccelDamp(cls.accelDamp), mFixedRate(cls.fixedRate != 0), mStepSound(Hold(cls.stepSound)),
      mStepRangeOverride(cls.stepSoundRangeOverride), mStepVolumeOverride(cls.stepSoundVolumeOverride) {
    for (int i = 0; i < WalkerClass::kAnimCount; ++i) mAnims[i] = cls.anims[i];
    mTuning.velocForward = cls.velocForward;
    mTuning.velocReverse = cls.velocReverse;
    mTuning.velocStrafe = cls.velocStrafe;
    mTuning.accelThrust = cls.accelThrust;
    mTuning.accelDrag = cls.accelDrag;
    mTuning.omegaSpin = cls.omegaSpin;
    mTuning.omegaTurn = cls.omegaTurn;
    mTuning.alphaSteer = cls.alphaSteer;
    mTuning.alphaTrack = cls.alphaTrack;
    mTuning.alphaDamp = cls.alphaDamp;
    // The legs are the owner's first child. Their offset from the body serves later as the
    // direction and length of the ground probe, and its negated y as the rest height.
    const auto* legs = owner ? KedoCast<KedoObject>(owner->GetChildNode()) : nullptr;
    if (legs) mLegsRest = legs->GetPosition();
    OpenChannels(cls);
    MeasureRestHeights(cls);
    mSavedTopSpeed = mTuning.velocForward;
}

// Strides and rest heights are copied rather than measured again. Channels and poses cannot be
// copied that way, because they belong to the other walker's skeleton, so they are looked up in
// this one's.
WalkerPhysics::WalkerPhysics(const WalkerPhysics& other, KedoObject* owner)
    : CraftPhysics(other, owner), mAnims(), mGravityScale(other.mGravityScale),
      mAccelSpring(other.mAccelSpring), mAccelDamp(other.mAccelDamp), mTuning(other.mTuning),
      mFixedRate(other.mFixedRate), mStepSound(Hold(other.mStepSound)),
      mStepRangeOverride(other.mStepRangeOverride), mStepVolumeOverride(other.mStepVolumeOverride),
      mLegsRest(other.mLegsRest) {
    for (int i = 0; i < WalkerClass::kAnimCount; ++i) mAnims[i] = other.mAnims[i];
    for (int i = 0; i < kGaits; ++i) {
        mInvStride[i] = other.mInvStride[i];
        mStride[i] = other.mStride[i];
    }
    for (int i = 0; i < 2; ++i) {
        mInvSide[i] = other.mInvSide[i];
        mSide[i] = other.mSide[i];
        mInvTurn[i] = other.mInvTurn[i];
        mTurn[i] = other.mTurn[i];
    }
    FindChannels();
    // Poses are found again by their place in the skeleton's effector order, which the copy keeps.
    if (skeleton && other.skeleton) {
        KedoEffectorChannel& mine = skeleton->GetPrimaryChannel();
        const KedoEffectorChannel& theirs = other.skeleton->GetPrimaryChannel();
        // Turns a pointer into the other skeleton's primary channel into the pose at the same
        // index here: their pose 7 becomes our pose 7. A null pointer, or a pose past the end of
        // either channel, gives null.
        auto find = [&](const KedoEffectorPose* pose) -> KedoEffectorPose* {
            for (int i = 0; i < theirs.GetPoseCount() && i < mine.GetPoseCount(); ++i)
                if (&theirs.GetPose(i) == pose) return &mine.GetPose(i);
            return nullptr;
        };
        for (int i = 0; i < kMaxLegs; ++i) {
            mLegPoses[i] = find(other.mLegPoses[i]);
            mFootPoses[i] = find(other.mFootPoses[i]);
        }
    }
    for (int i = 0; i < kMaxLegs; ++i) mRestFootHeights[i] = other.mRestFootHeights[i];
    if (const KedoAnimation* spawn = mAnims[WalkerClass::kSpawn]) mUser.name = spawn->GetNameCRC();
    mSavedTopSpeed = mTuning.velocForward;
    UpdateAnimations(0.0f);
}

// Drop gives back the hold on the step sound that either constructor took.
WalkerPhysics::~WalkerPhysics() {
    Kill();
    Drop(mStepSound);
}

void WalkerPhysics::Kill() {
    // The target is the craft base's attached object, which its Kill releases.
    CraftPhysics::Kill();
}

KedoTransform* WalkerPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) WalkerPhysics(*this, owner);
}

// May be null when the owner is not a GameObject, so callers have to check.
GameObject* WalkerPhysics::OwnerObject() const {
    return GetOwnerObject() ? GetOwnerObject() : KedoCast<GameObject>(GetOwner());
}

// Empties the port. Each message is offered to the base, the drive channels and the user animation
// in turn, and the first to take it ends its handling; only what is left reaches the switch.
void WalkerPhysics::ReadInputs() {
    MessagePort& port = GetInputPort();
    unsigned int channel;
    MessagePort::Value value;
    while (port.Pop(channel, value)) {
        if (TakeMessage(channel, value)) continue;
        // A walker has no pitch control; at a fixed rate it walks at whole steps of the sticks.
        if (channel != ControlChannel::kPitch && ReadDriveChannel(channel, value)) {
            // Snapped after the channel has been read, so the stored value is already a whole
            // step: 0.3 becomes 1 and 0.1 becomes 0.
            if (mFixedRate && channel == ControlChannel::kThrottle)
                throttle = WalkerDynamics::SnapInput(throttle);
            if (mFixedRate && channel == ControlChannel::kStrafe) strafe = WalkerDynamics::SnapInput(strafe);
            continue;
        }
        if (mUser.Read(channel, value)) continue;
        switch (channel) {
        case ControlChannel::kLand: {
            KedoEffectorChannel* hit = mChannels[kHit];
            KedoAnimation* land = mAnims[WalkerClass::kLand];
            // A landing plays once at full weight, and is skipped while a hit or an earlier
            // landing is still active on this channel.
            if (value != 0 && land && hit && !Active(hit)) {
                hit->SelectAnimation(land, geometryScale);
                hit->SetPlays(1);
                for (int i = 0; i < hit->GetPoseCount(); ++i) {
                    hit->GetPose(i).weight = 1.0f;
                    hit->GetPose(i).enabled = 1;
                }
            }
            break;
        }
        case ControlChannel::kTarget: {
            auto* target = reinterpret_cast<KedoUnknown*>(value);
            // The same target sent again must be left alone: dropping it first could release its
            // last hold before it is held again.
            if (target != attached) {
                Drop(attached);
                attached = Hold(target);
            }
            break;
        }
        default:
            break;
        }
    }
    // Checked on every call, message or not, so a target that has died is not held on to.
    if (attached && !attached->IsLive()) Drop(attached);
}

// The order matters: inputs set the command, the probe's normal shapes both command and torque,
// and gravity goes in before ground contact. The base runs last, with the new torque and velocity
// already set.
void WalkerPhysics::ApplyDynamics(float dt) {
    ReadInputs();
    KedoObject* body = GetOwner();
    GameObject* owner = OwnerObject();
    const KedoMatrix M = body->GetObjectMatrix();
    const KedoVector3 P = V3(M.position);
    const KedoVector3 right = V3(M.right), up = V3(M.up), front = V3(M.front);

    // The ground under the body, within a little more than the rest height.
    const KedoVector3 rest = V3(M.RotateVector(KedoVector4(mLegsRest, 0.0f)));
    KedoObject* hit = nullptr;
    KedoVector3 n(0.0f, 1.0f, 0.0f);
    const float t = PhysicsManager::Get()->RayHit(body, &hit, P, P + rest * kProbeReach, n);
    float h = t;
    if (t < 1.0f) {
        n = Normalize(n);
        // Rescales the probe's fraction so that 1 is the rest height. A hit at t = 0.8 gives h =
        // 0.9, below the 0.95 at which GroundVelocity starts to lift the body.
        h = kProbeReach * t;
    } else {
        // With nothing below, an upright normal leaves the command unslowed and pulls the body
        // towards world up.
        n = KedoVector3(0.0f, 1.0f, 0.0f);
    }
    if (owner) {
        const bool terrain = hit && gameSimWorld && hit == gameSimWorld->terrain;
        const unsigned int flags = owner->GetObjectFlags();
        owner->SetObjectFlags(terrain ? flags | OBJECT_FLAG_RCV_TERRAIN_SHADOW
                                      : flags & ~OBJECT_FLAG_RCV_TERRAIN_SHADOW);
    }

    float magnitude = 0.0f;
    const KedoVector3 target = WalkerDynamics::TargetVelocity(mTuning, throttle, strafe, n.y, magnitude);
    // Blends from drag with the sticks at rest to thrust at full input: with 10 and 30, a
    // magnitude of 0.5 gives 20.
    const float accel = mTuning.accelDrag + magnitude * (mTuning.accelThrust - mTuning.accelDrag);
    mCommanded = WalkerDynamics::MoveTowards(mCommanded, target, accel * dt);
    mCommanded.y = 0.0f;

    // Without a side-step animation the legs turn towards the direction of travel.
    KedoObject* legs = KedoCast<KedoObject>(body->GetChildNode());
    if (legs && mTuning.velocStrafe > 0.0001f && !mChannels[kSide]) {
        float x = mCommanded.x, z = mCommanded.z;
        // Going backwards, the direction is mirrored so the legs walk in reverse instead of
        // turning round: x = 1, z = -1 gives -45 degrees, not 135. The -0.1 margin keeps a nearly
        // pure side-step from flipping them back and forth.
        if (z < -0.1f) x = -x, z = -z;
        const float goal = std::atan2(x, z);
        const KedoMatrix local = legs->GetObjectMatrix();
        const float current = std::atan2(local.front.x, local.front.z);
        // The legs turn at no more than 1.5 times the spin rate; at 1.7 rad/s and a step of 1/60 s
        // that is about 0.04 rad.
        const float reach = 1.5f * mTuning.omegaSpin * dt;
        const float yaw = std::clamp(goal, current - reach, current + reach);
        legs->SetRotation(KedoQuaternion(0.0f, std::sin(0.5f * yaw), 0.0f, std::cos(0.5f * yaw)));
    }

    // The body's spin is kept in its own axes, while AngularAcceleration works in world axes. Its
    // answer is projected back onto the body's axes below and scaled by the inertia about each to
    // make a torque.
    const KedoVector3 omega = V3(M.RotateVector(KedoVector4(GetOmega(), 0.0f)));
    const KedoVector3 alpha = WalkerDynamics::AngularAcceleration(mTuning, up, omega, n, steer, magnitude);
    const KedoVector3 inertia = GetInertia();
    SetTorque(KedoVector3(DotProduct(alpha, right) * inertia.x, DotProduct(alpha, up) * inertia.y,
                          DotProduct(alpha, front) * inertia.z));

    KedoVector3 v = GetVelocity() + GravityVector * (mGravityScale * dt);
    // Off the ground only gravity acts on the velocity; the command goes on changing but does not
    // move the body until the probe hits again.
    if (t < 1.0f)
        v = WalkerDynamics::GroundVelocity(v, n, right, front, mCommanded, h, -mLegsRest.y,
                                           mTuning.velocForward, dt);
    SetVelocity(v);

    if (PhysicsManager::sCurrentPrio == 2) {
        // The channels follow what the body really does, seen from its legs.
        const KedoVector3 commanded = mCommanded;
        // The member is lent to UpdateAnimations as the measured velocity, zero in the air, and
        // put back afterwards. Without that, the next step's MoveTowards would start from the
        // measured speed instead of the command.
        mCommanded = KedoVector3(0.0f, 0.0f, 0.0f);
        if (t < 1.0f) mCommanded = legs ? legs->GetLocalDirection(v) : body->GetLocalDirection(v);
        MarkUnreadPoses();
        UpdateAnimations(dt);
        mCommanded = commanded;
    }
    CraftPhysics::ApplyDynamics(dt);
}

// Picks a reaction by the side of the body that was struck. The base receives the hit in any case,
// even when no animation can play.
void WalkerPhysics::ApplyHit(const KedoVector3& point, const KedoVector3& dir, float damage) {
    KedoEffectorChannel* channel = mChannels[kHit];
    const StatusData* status = StatusData::Get(GetOwner());
    const bool any = mAnims[WalkerClass::kHitL] || mAnims[WalkerClass::kHitR] || mAnims[WalkerClass::kHitB] ||
                     mAnims[WalkerClass::kHitF];
    if (any && channel && !Active(channel) && status) {
        const KedoMatrix M = GetOwner()->GetObjectMatrix();
        const KedoVector3 p = point - V3(M.position);
        const float x = DotProduct(p, V3(M.right));
        const float z = DotProduct(p, V3(M.front));
        int which;
        // The larger offset from the body's centre decides, and a tie goes to front or back: x =
        // 0.3, z = -1 is the back, x = 2, z = 1 the right.
        if (std::fabs(x) <= std::fabs(z))
            which = z > 0.0f ? WalkerClass::kHitF : WalkerClass::kHitB;
        else
            which = x > 0.0f ? WalkerClass::kHitR : WalkerClass::kHitL;
        if (KedoAnimation* anim = mAnims[which]) {
            channel->SelectAnimation(anim, geometryScale);
            // A hit worth 5 % of the full hull already plays at full weight: of 1000, damage 10
            // gives 0.2 and 50 gives 1. Without a positive maximum the weight is 1, which avoids
            // the division.
            const float weight =
                status->maxHull > 0.0f ? std::clamp(20.0f * damage / status->maxHull, 0.0f, 1.0f) : 1.0f;
            for (int i = 0; i < channel->GetPoseCount(); ++i) {
                channel->GetPose(i).weight = weight;
                channel->GetPose(i).enabled = 1;
            }
            channel->SetPlays(1);
        }
    }
    CraftPhysics::ApplyHit(point, dir, damage);
}

bool WalkerPhysics::CanReverse() const {
    return mTuning.velocReverse * mInvStride[kGaitBack] > 0.0001f;
}

bool WalkerPhysics::CanStrafe() const {
    return mTuning.velocStrafe * mInvSide[0] * mInvSide[0] > 0.0001f;
}

// Grows with the square of the speed: at a drag of 10, speed 10 needs 5 and speed 20 needs 20.
float WalkerPhysics::GetBrakingDist(float speed) const {
    return WalkerDynamics::BrakingDist(speed, GetAccelDrag());
}

// Gathers the body's present axes, position and top speeds for the shared arithmetic. Strafe and
// pitch come back as 0, since a walker is driven here by throttle and steer alone.
void WalkerPhysics::CalcControls(const KedoVector3& velocity, const KedoVector3& face,
                                 const KedoVector3& dest, float& throttleOut, float& strafeOut,
                                 float& pitchOut, float& steerOut) {
    const KedoMatrix M = GetOwner()->GetObjectMatrix();
    WalkerDynamics::Body body;
    body.right = V3(M.right);
    body.front = V3(M.front);
    body.position = V3(M.position);
    body.velocForward = mTuning.velocForward;
    body.velocReverse = GetVelocReverse();
    body.inFormation = gIsInFormation(GetOwner());
    const WalkerDynamics::Controls c = WalkerDynamics::CalcControls(body, velocity, face, dest);
    throttleOut = c.throttle;
    strafeOut = c.strafe;
    pitchOut = c.pitch;
    steerOut = c.steer;
}

void WalkerPhysics::CalcControlsFromDest(const KedoVector3& dest, float speed, const KedoVector3& face,
                                         float& throttleOut, float& strafeOut, float& pitchOut,
                                         float& steerOut) {
    // Persons walk right up to their goal; vehicles stop a little short.
    const float arrival = GetClass() && GetClass()->GetCategory() == 3 ? 1.0f : 4.0f;
    // Within the arrival distance the wanted velocity is zero, which CalcControls takes as
    // standing: no throttle, only a turn to the facing. With an arrival of 4, a goal 3 away is
    // already reached; with 1, the walker keeps going.
    const KedoVector3 w = WalkerDynamics::VelocityToDest(GetOwner()->GetPosition(), dest, speed, arrival);
    CalcControls(w, face, dest, throttleOut, strafeOut, pitchOut, steerOut);
}
