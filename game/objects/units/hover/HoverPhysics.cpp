/*
 * Runs a hovering craft as a physics body: every step turns controls, motion and the ground under
 * it into a force and a torque, and also steps its boost, animation channels and sounds.
 * ApplyDynamics holds the order: it saves the last boost state, drains the input port, settles the
 * boost, steps the animations, probes the ground and hands the result to HoverDynamics. The boost
 * button and its previous value are the state shared with UpdateBoostSounds, which finds the start
 * and end of a boost by comparing them. The steering methods work the other way, from a wanted
 * velocity or place to controls.
 */
#include "game/objects/units/hover/HoverPhysics.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoScalar.h"
#include "engine/core/KedoSphere.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/animation/KedoAnimationCache.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/app/ControlChannels.h"
#include "game/app/GameWorlds.h"
#include "game/environment/effects/BlurManager.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsContacts.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/sounds/SoundObject.h"
#include "game/objects/units/SolveEffector.h"
#include "game/objects/units/hover/HoverCraftClass.h"
#include "game/objects/units/hover/HoverDynamics.h"
#include "game/objects/units/hover/HoverPoseGrid.h"
#include "game/objects/units/hover/HoverSteering.h"
#include "game/views/ViewManager.h"

#include <bit>
#include <cmath>

KEDO_TYPE_DEFINE(HoverPhysics);

namespace {

// Differs from 0, because a request name of 0 is itself a command: it stops the user animation.
constexpr unsigned int kNoRequest = 0xFFFFFFFFu;
constexpr int kViewCinematic = 7;
// A backwards play starts at the last phase before the end.
constexpr float kBackwardsStart = 0.999985f;

// Indexed by the kAnim constants, so the order here must match theirs. The hashed names are also
// the keys by which a clone finds its channels again.
const char* const kChannelNames[HoverPhysics::kAnimChannels] = {"Base", "Move", "Aim", "Weapon", "User"};

// Writes the same weight and switch to every pose of the channel. Code that reads pose 0 to judge
// a whole channel relies on this.
void SetWeights(KedoEffectorChannel& channel, float weight, bool enabled) {
    for (int i = 0; i < channel.GetPoseCount(); ++i) {
        KedoEffectorPose& pose = channel.GetPose(i);
        pose.weight = weight;
        pose.enabled = enabled ? 1 : 0;
    }
}

void SetEnabled(KedoEffectorChannel& channel, bool enabled) {
    for (int i = 0; i < channel.GetPoseCount(); ++i) channel.GetPose(i).enabled = enabled ? 1 : 0;
}

// Pose 0 stands for the whole channel, since SetWeights and SetEnabled switch all poses together.
// A channel without poses counts as inactive.
bool ChannelActive(const KedoEffectorChannel& channel) {
    return channel.GetPoseCount() > 0 && channel.GetPose(0).enabled != 0;
}

bool HasEffectors(const KedoMultiChannelSkeleton* skeleton) {
    return skeleton && skeleton->GetEffectorCount() > 0;
}

} // namespace

// The class tuning is copied, so the setters below change this craft and leave its class as it
// was.
HoverPhysics::HoverPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const HoverCraftClass& cls)
    : CraftPhysics(owner, desc, cls), mTuning(cls.tuning), mAnimLoop(cls.animLoop), mAnimFin(cls.animFin),
      mAnimMove(cls.animMove) {
    // The class gives a tilt for full acceleration, while Accelerate multiplies by the actual
    // acceleration, so the tilt is divided once here. With a tilt of 0.5 and a thrust of 25 the
    // factor is about 0.02, and an acceleration of 25 gives 0.5 again. Without thrust the factor
    // is 0.
    mTuning.pitchThrust = HoverTuning::PerAcceleration(cls.tuning.pitchThrust, cls.tuning.accelThrust);
    mTuning.pitchThrustFly = HoverTuning::PerAcceleration(cls.tuning.pitchThrustFly, cls.tuning.accelThrust);
    mTuning.rollStrafe = HoverTuning::PerAcceleration(cls.tuning.rollStrafe, cls.tuning.accelStrafe);
    mTuning.rollStrafeFly = HoverTuning::PerAcceleration(cls.tuning.rollStrafeFly, cls.tuning.accelStrafe);
    for (int i = 0; i < kSoundSlots; ++i)
        if (SoundClass* entry = cls.sounds[i]) mSounds[i] = entry->Instance(cls, owner);
    mSavedTopSpeed = mTuning.velocForward;
    // Needs mAnimLoop and mAnimFin, which the initializer list has already set: the first is
    // selected on the base channel, the second decides whether the move channel is additive.
    OpenChannels(cls, cls.animMove);
    // One weapon animation anywhere in the table is enough to set the flag, and ChannelsHoldStill
    // then never reports rest for this craft.
    for (int i = 0; i < CraftClass::kMaxWeapons; ++i)
        for (int j = 0; j < CraftClass::kMaxFirePoints; ++j)
            mAnimatesWeapons = mAnimatesWeapons || cls.weaponAnims[i][j] != 0;
}

// The copied tuning already holds tilt factors per unit of acceleration, so they must not be
// divided a second time as in the constructor from a class.
HoverPhysics::HoverPhysics(const HoverPhysics& other, KedoObject* owner)
    : CraftPhysics(other, owner), mTuning(other.mTuning), mAnimLoop(other.mAnimLoop),
      mAnimFin(other.mAnimFin), mAnimMove(other.mAnimMove), mAnimatesWeapons(other.mAnimatesWeapons) {
    for (int i = 0; i < kSoundSlots; ++i)
        if (other.mSounds[i]) mSounds[i] = other.mSounds[i]->CreateClone(owner);
    mSavedTopSpeed = mTuning.velocForward;
    // Channel pointers belong to the other craft's skeleton, so they are looked up anew instead of
    // copied. This must come before UpdateAnimations, which with a step of 0 poses the clone
    // without moving time on.
    FindChannels();
    UpdateAnimations(0.0f, true);
}

HoverPhysics::~HoverPhysics() {
    // Stops the sounds while the pointers are still valid; they are released just after.
    Kill();
    for (SoundObject*& sound : mSounds) {
        if (sound) sound->Release();
        sound = nullptr;
    }
}

void HoverPhysics::Kill() {
    for (SoundObject* sound : mSounds)
        if (sound) sound->Stop();
    CraftPhysics::Kill();
}

KedoTransform* HoverPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) HoverPhysics(*this, owner);
}

// Prefers the stored owner object and otherwise tries a cast of the plain owner. ProbeGround and
// UpdateSounds test the result for null before they use it.
GameObject* HoverPhysics::OwnerObject() const {
    return GetOwnerObject() ? GetOwnerObject() : KedoCast<GameObject>(GetOwner());
}

// Opens the channels the class has a use for. Without effectors there is nothing to pose and no
// channel is opened, which is why users of mChannels test for null. The base starts at full
// weight, the others at 0 and disabled, so they add nothing until something raises them.
void HoverPhysics::OpenChannels(const HoverCraftClass& cls, const KedoAnimation* animMove) {
    if (!HasEffectors(skeleton)) return;
    KedoEffectorChannel* base = skeleton->OpenChannel(CalcStrID(kChannelNames[kAnimBase], 0));
    if (base) {
        if (mAnimLoop) base->SelectAnimation(mAnimLoop, geometryScale);
        SetWeights(*base, 1.0f, true);
    }
    mChannels[kAnimBase] = base;
    if (animMove) {
        KedoEffectorChannel* move = skeleton->OpenChannel(CalcStrID(kChannelNames[kAnimMove], 0));
        if (move) {
            move->SelectAnimation(const_cast<KedoAnimation*>(animMove), geometryScale);
            SetWeights(*move, 0.0f, false);
            // When a grid animation poses the base, the move animation is marked to add to that
            // pose.
            for (int i = 0; i < move->GetPoseCount(); ++i) move->GetPose(i).additive = mAnimFin ? 1 : 0;
        }
        mChannels[kAnimMove] = move;
    }
    bool aims = false;
    // A single turret animation is enough to need the aim channel. Craft without one leave it
    // null, which also lets ChannelsHoldStill report rest.
    for (int i = 0; i < CraftClass::kMaxTurrets; ++i) aims = aims || cls.turretAnims[i] != 0;
    if (aims) {
        mChannels[kAnimAim] = skeleton->OpenChannel(CalcStrID(kChannelNames[kAnimAim], 0));
        if (mChannels[kAnimAim]) SetWeights(*mChannels[kAnimAim], 0.0f, false);
    }
    mChannels[kAnimWeapon] = skeleton->OpenChannel(CalcStrID(kChannelNames[kAnimWeapon], 0));
    if (mChannels[kAnimWeapon]) SetWeights(*mChannels[kAnimWeapon], 0.0f, false);
    mChannels[kAnimUser] = skeleton->OpenChannel(CalcStrID(kChannelNames[kAnimUser], 0));
    if (mChannels[kAnimUser]) {
        SetWeights(*mChannels[kAnimUser], 0.0f, false);
        // No plays left and poses disabled is the idle state StepUserChannel expects before it
        // starts a requested animation.
        mChannels[kAnimUser]->SetPlays(0);
    }
}

void HoverPhysics::FindChannels() {
    for (int i = 0; i < kAnimChannels; ++i)
        mChannels[i] =
            HasEffectors(skeleton) ? skeleton->FindChannel(CalcStrID(kChannelNames[i], 0)) : nullptr;
}

// Empties the port, so that later messages on a channel replace earlier ones within the step.
// Drive channels are tried first; a message that neither reader knows is dropped.
void HoverPhysics::ReadInputs() {
    MessagePort& port = GetInputPort();
    unsigned int channel;
    MessagePort::Value value;
    while (port.Pop(channel, value))
        if (!ReadDriveChannel(channel, value)) mUser.Read(channel, value);
}

// Only stores the values; StepUserChannel acts on them later in the step. Rate and count are not
// reset when a request is carried out, so a following request that sends just a name reuses them.
bool HoverPhysics::UserRequest::Read(unsigned int channel, MessagePort::Value value) {
    switch (channel) {
    case ControlChannel::kAnimName:
        name = unsigned(value);
        return true;
    case ControlChannel::kAnimRate:
        rate = MessagePort::ToFloat(value);
        return true;
    case ControlChannel::kAnimCount:
        count = int(unsigned(value));
        return true;
    default:
        return false;
    }
}

void HoverPhysics::Boost(float dt) {
    // Without a ground boost speed there is no boost, and no status to look up.
    if (!(mTuning.velocBoost > 0.0f)) return;
    GameObject* owner = OwnerObject();
    StatusData* status = StatusData::Get(owner);
    if (!status) return;
    // Clearing the button when the ammunition runs out ends the boost for the rest of the step
    // too: the dynamics and the boost sounds read the same button.
    if (buttons[2]) {
        // One unit of special ammunition a second of boost.
        if (status->IsEnoughAmmo(StatusData::kSpecial, dt, mPreviousSpecial))
            status->SpendAmmo(StatusData::kSpecial, dt);
        else
            buttons[2] = 0;
    }
    // True on the first step of a boost alone, as mPreviousSpecial was saved before the inputs
    // were read. The shake grows with the boost speed: 30 gives 0.06. The blur does not depend on
    // a camera being found.
    if (buttons[2] && !mPreviousSpecial && owner->GetPlayerIndex() >= 0) {
        if (GameCamera* camera = GameCamera::Instance(owner->GetPlayerIndex()))
            camera->ApplyShake(0.0f, 1.0f, 0.002f * mTuning.velocBoost);
        BlurManager::TimedBlur(0.5f, 0.25f, 0.5f, 0);
    }
}

// Finds the normal and height that Accelerate works with. Dynamic bodies cast rays through the
// world, others ask the terrain for the ground straight below. Though const, it changes a flag on
// the owner.
void HoverPhysics::ProbeGround(const KedoMatrix& frame, float radius, KedoVector3& normal,
                               float& height) const {
    const KedoVector3 up(frame.up.x, frame.up.y, frame.up.z);
    const KedoVector3 P(frame.position.x, frame.position.y, frame.position.z);
    normal = KedoVector3(0.0f, 1.0f, 0.0f);
    // These values stand when nothing is found. A height of maxAltitude makes the fly ratio 1, so
    // a craft over nothing uses its flight values and gets no spring from a guessed ground.
    height = mTuning.maxAltitude;
    GameObject* owner = OwnerObject();
    if (GetFlags() & kDynamic) {
        // Against the whole world, other objects included.
        PhysicsManager* world = PhysicsManager::Get();
        // The ray follows the craft's own down axis, not the world's, so a tilted craft probes
        // beside the point beneath it.
        const KedoVector3 E = P - up * mTuning.maxAltitude;
        KedoObject* hit = nullptr;
        KedoVector3 n(0.0f, 1.0f, 0.0f);
        const float t = world->RayHit(GetOwner(), &hit, P, E, n);
        if (owner) {
            const bool terrain = hit && gameSimWorld && hit == gameSimWorld->terrain;
            const unsigned int flags = owner->GetObjectFlags();
            // The shadow flag follows what lies directly under the craft: terrain sets it, another
            // object or a miss clears it.
            owner->SetObjectFlags(terrain ? flags | OBJECT_FLAG_RCV_TERRAIN_SHADOW
                                          : flags & ~OBJECT_FLAG_RCV_TERRAIN_SHADOW);
        }
        // The result is the fraction of the ray travelled, with 1 or more meaning no hit. The
        // height is measured along the normal: on flat ground with maxAltitude 5 and t 0.4 the ray
        // covers (0, -2, 0) and the height is 2.
        if (t < 1.0f) {
            n = Normalize(n);
            normal = n;
            height = -DotProduct((E - P) * t, n);
        }
        // Looking ahead along the velocity, so that the craft rises before a slope, not on it.
        const KedoVector3 v = GetVelocity();
        // Skipped at speeds up to one radius a second, where the second ray would end close to the
        // first.
        if (DotProduct(v, v) > radius * radius) {
            // Adding the velocity moves the end of the ray to where one second of travel would
            // take it.
            const KedoVector3 end = E + v;
            KedoObject* hit2 = nullptr;
            KedoVector3 n2(0.0f, 1.0f, 0.0f);
            const float t2 = world->RayHit(GetOwner(), &hit2, P, end, n2);
            if (t2 < 1.0f) {
                n2 = Normalize(n2);
                const KedoVector3 d2 = (end - P) * t2;
                if (n2.y > 0.0f) {
                    // Nearer and flatter ground counts for more. A hit at t2 0.25 with n2.y 0.8
                    // gives a weight of 0.6, so the normal is 0.4 of the old and 0.6 of the new
                    // before it is normalized.
                    const float w = (1.0f - t2) * n2.y;
                    normal = Normalize(normal * (1.0f - w) + n2 * w);
                }
                // Taken for steep and overhanging hits as well, although those leave the normal
                // alone. The smaller height strengthens the spring and lowers the fly ratio.
                height = min(height, -DotProduct(d2, n2));
            }
        }
    } else if (PhysicsContacts::sGround && gameSimWorld && gameSimWorld->terrain) {
        float y0 = 0.0f;
        KedoVector3 n(0.0f, 1.0f, 0.0f);
        if (PhysicsContacts::sGround(gameSimWorld->terrain, P.x, P.z, y0, n) && n.y > 0.0f) {
            normal = n;
            height = (P.y - y0) / n.y;
        }
    }
}

void HoverPhysics::ApplyDynamics(float dt) {
    // Must precede ReadInputs, which may change the button. Taken later, both values would be
    // equal and no boost would be seen to start.
    mPreviousSpecial = buttons[2] != 0;
    ReadInputs();
    Boost(dt);
    UpdateAnimations(dt, PhysicsManager::sCurrentPrio == 2);

    KedoObject* body = GetOwner();
    const KedoSphere sphere = body->GetVisTestSphere(nullptr);
    HoverDynamics::Input in;
    in.right = sphere.right;
    in.up = sphere.up;
    in.front = sphere.front;
    in.velocity = GetVelocity();
    in.omega = GetOmega();
    in.throttle = throttle;
    in.strafe = strafe;
    in.pitch = pitch;
    in.steer = steer;
    // Boosting needs a ground boost speed; a flight value alone does not enable it.
    in.special = buttons[2] != 0 && mTuning.velocBoost > 0.0f;
    in.dt = dt;
    ProbeGround(sphere, sphere.radius, in.normal, in.height);
    HoverDynamics::Output out;
    HoverDynamics::Accelerate(mTuning, in, out);
    mFlyRatio = out.flyRatio;

    SetForce(out.accel * GetMass());
    const KedoVector3 inertia = GetInertia();
    // Accelerate answers in world axes while the torque is set in body axes, so the angular
    // acceleration is projected onto right, up and front, each scaled by its own moment of
    // inertia.
    SetTorque(KedoVector3(inertia.x * DotProduct(out.alpha, in.right),
                          inertia.y * DotProduct(out.alpha, in.up),
                          inertia.z * DotProduct(out.alpha, in.front)));
    CraftPhysics::ApplyDynamics(dt);
}

// Drag is the rate that fits: with no control given, Accelerate brakes at accelDrag on level
// ground.
float HoverPhysics::GetBrakingDist(float speed) const {
    return HoverSteering::BrakingDist(speed, GetAccelDragHybrid());
}

namespace {

// Takes a snapshot of the craft for the steering arithmetic. Speeds and drag are the hybrid
// values, so the controls suit the craft's present mix of ground and flight.
HoverSteering::Craft SteeringState(const HoverPhysics& physics) {
    HoverSteering::Craft craft;
    const KedoMatrix m = physics.GetOwner()->GetObjectMatrix();
    craft.right = m.right;
    craft.front = m.front;
    craft.position = m.position;
    craft.velocity = physics.GetVelocity();
    craft.velocForward = physics.GetVelocForwardHybrid();
    craft.velocReverse = physics.GetVelocReverseHybrid();
    craft.velocStrafe = physics.GetVelocStrafeHybrid();
    craft.accelDrag = physics.GetAccelDragHybrid();
    craft.canStrafe = physics.CanStrafe();
    return craft;
}

} // namespace

void HoverPhysics::CalcControls(const KedoVector3& velocity, const KedoVector3& face, const KedoVector3& dest,
                                float& throttleOut, float& strafeOut, float& pitchOut, float& steerOut) {
    const HoverSteering::Controls c = HoverSteering::CalcControls(SteeringState(*this), velocity, face, dest);
    throttleOut = c.throttle;
    strafeOut = c.strafe;
    pitchOut = c.pitch;
    steerOut = c.steer;
}

void HoverPhysics::CalcControlsFromDest(const KedoVector3& dest, float speed, const KedoVector3& face,
                                        float& throttleOut, float& strafeOut, float& pitchOut,
                                        float& steerOut) {
    HoverSteering::Craft craft = SteeringState(*this);
    // The top speed and braking distance as the kind answers them.
    craft.velocForward = GetTopSpeed();
    // The replaced top speed shapes this velocity alone. CalcControls takes its own snapshot, with
    // the hybrid forward speed.
    const KedoVector3 w = HoverSteering::VelocityToDest(craft, dest, speed);
    CalcControls(w, face, dest, throttleOut, strafeOut, pitchOut, steerOut);
}

void HoverPhysics::SetVelocForward(float v) {
    mTuning.velocForward = v;
    mSavedTopSpeed = v;
}

// With thrust 20 and side acceleration 10, setting 30 makes the side 15. The pitch and roll
// factors are not recomputed here.
void HoverPhysics::SetAccelThrust(float v) {
    // The side acceleration keeps its ratio to the thrust; from no thrust there is no ratio to keep.
    if (mTuning.accelThrust != 0.0f) mTuning.accelStrafe *= v / mTuning.accelThrust;
    mTuning.accelThrust = v;
}

void HoverPhysics::SetAccelThrustFly(float v) {
    if (mTuning.accelThrustFly != 0.0f) mTuning.accelStrafeFly *= v / mTuning.accelThrustFly;
    mTuning.accelThrustFly = v;
}

// Takes the tilt at full thrust, as the class does, and divides it by the thrust of this moment.
// Set the thrust first if both change.
void HoverPhysics::SetPitchThrust(float v) {
    mTuning.pitchThrust = HoverTuning::PerAcceleration(v, mTuning.accelThrust);
}

void HoverPhysics::SetPitchThrustFly(float v) {
    mTuning.pitchThrustFly = HoverTuning::PerAcceleration(v, mTuning.accelThrust);
}

void HoverPhysics::SetRollStrafe(float v) {
    mTuning.rollStrafe = HoverTuning::PerAcceleration(v, mTuning.accelStrafe);
}

void HoverPhysics::SetRollStrafeFly(float v) {
    mTuning.rollStrafeFly = HoverTuning::PerAcceleration(v, mTuning.accelStrafe);
}

// Chooses the poses that need no work while nothing is drawn. When drawing, the mask is 0 and
// every pose is worked out.
void HoverPhysics::MarkUnreadPoses() {
    uint32_t unread = 0;
    if (!KedoVideo::Drawing()) {
        // The candidates are searched for once and kept, so they rest on the class and effectors
        // staying the same. The mask has 32 bits, which caps the count. Nodes the class refers to
        // by name are left out, as their position may matter without a picture.
        if (!mLeafCandidatesKnown) {
            mLeafCandidatesKnown = true;
            const auto* cls = KedoCast<CraftClass>(GetClass());
            const KedoEffectorChannel& primary = skeleton->GetPrimaryChannel();
            const int count = min(min(skeleton->GetEffectorCount(), primary.GetPoseCount()), 32);
            for (int i = 0; cls && i < count; ++i) {
                const KedoSkeletonEndEffectorNode& e = skeleton->GetEffector(i);
                // A free effector writes its own node alone.
                if (e.kind == KedoSkeletonEndEffectorNode::kFree && primary.GetPose(i).effector == &e &&
                    e.object && !NamedByClass(*cls, *e.object))
                    mLeafCandidates |= 1u << i;
            }
        }
        unread = PlainLeaves(mLeafCandidates);
    }
    if (unread != skeleton->GetUnread()) skeleton->SetUnread(unread);
}

// The order matters: the unread mask first, since later steps consult it, then the channels, then
// the mix, and last the effectors that apply the mixed poses. When full is false, animation time
// stands still.
void HoverPhysics::UpdateAnimations(float dt, bool full) {
    if (!full || !HasEffectors(skeleton)) return;
    MarkUnreadPoses();
    UpdateBaseChannel(dt);
    if (KedoEffectorChannel* move = mChannels[kAnimMove]) {
        move->AdvanceTime(dt);
        const KedoVector3 v = GetVelocity();
        const float top = mTuning.velocForward;
        const float speedSq = DotProduct(v, v);
        // A craft without a top speed is at it whenever it moves.
        const float w = top != 0.0f ? min(speedSq / (top * top), 1.0f) : (speedSq > 0.0f ? 1.0f : 0.0f);
        // The weight is the squared share of the top speed: half speed gives 0.25. At rest the
        // poses are disabled, but the channel's time has still advanced.
        SetWeights(*move, w, w > 0.0f);
    }
    if (KedoEffectorChannel* user = mChannels[kAnimUser]) {
        StepUserChannel(*user, mUser, const_cast<GameObjectClass*>(GetClass())->GetAnimations(),
                        geometryScale, dt);
    }
    const uint32_t unread = skeleton->GetUnread();
    const bool still = ChannelsHoldStill();
    // The first still step mixes once more, so that the last change reaches the mixed pose; from
    // the second on the mix is skipped. A changed unread mask forces a mix, because poses left out
    // before may now be needed.
    if (!still || !mMixSettled || unread != mSettledUnread) skeleton->MixChannels();
    mMixSettled = still;
    mSettledUnread = unread;
    for (int i = 0; i < skeleton->GetEffectorCount(); ++i) {
        // Effectors from 32 on have no bit in the mask and are always solved. The bound also keeps
        // the shift within the width of the mask.
        if (i < 32 && (unread >> i & 1u)) continue;
        const KedoSkeletonEndEffectorNode& effector = skeleton->GetEffector(i);
        const KedoEffectorPose& pose = skeleton->GetPrimaryChannel().GetPose(i);
        SolveEffector(effector, pose);
    }
}

// The weapon channel is opened whether or not it is used, so the class's weapon animations are
// tested instead of the channel. The user channel is still once no request waits, no plays remain
// and its fade has ended.
bool HoverPhysics::ChannelsHoldStill() const {
    const KedoEffectorChannel* base = mChannels[kAnimBase];
    const KedoEffectorChannel* user = mChannels[kAnimUser];
    return !mAnimFin && (!base || !base->GetAnimation()) && !mChannels[kAnimMove] && !mChannels[kAnimAim] &&
           !mAnimatesWeapons &&
           (!user || (mUser.name == kNoRequest && user->GetPlays() == 0 && !ChannelActive(*user)));
}

void HoverPhysics::UpdateBaseChannel(float dt) {
    KedoEffectorChannel* base = mChannels[kAnimBase];
    if (!base) return;
    if (base->GetAnimation()) base->AdvanceTime(dt);
    // The controls close 5 * dt of their gap each step, about 0.083 at 1/60 s, so a jump from 0 to
    // 1 reads 0.083, then 0.16. From 0.2 s on the new value is taken at once, which prevents
    // overshoot.
    const float k = 5.0f * dt;
    auto smooth = [k](float old, float now) {
        return k <= 0.0f ? old : k >= 1.0f ? now : old + k * (now - old);
    };
    mSmoothThrottle = smooth(mSmoothThrottle, throttle);
    mSmoothSteer = smooth(mSmoothSteer, steer);
    if (mAnimFin)
        PoseFromGrid(*base, *mAnimFin, mSmoothThrottle, mSmoothSteer, geometryScale,
                     base->GetAnimation() != nullptr);
}

// Walks poses and key sets together, so the sets must come in pose order. With poses A, B, C and
// sets A, C, pose B is passed over and C still matches. A set that matches no pose holds up all
// sets after it.
void HoverPhysics::PoseFromGrid(KedoEffectorChannel& base, const KedoAnimation& fin, float throttleNow,
                                float steerNow, float scale, bool overLoop) {
    int set = 0;
    for (int i = 0; i < base.GetPoseCount() && set < fin.GetCount(); ++i) {
        KedoEffectorPose& pose = base.GetPose(i);
        const KedoKeyFrameSet& keys = fin[set];
        if (!pose.effector || keys.nameCRC != pose.effector->nameCRC) continue;
        // The set is used up even if its pose is skipped below; otherwise the following sets would
        // no longer line up.
        ++set;
        // Laid over a loop that does not sample the pose, the grid adds up step by step: that pose
        // is written whether read or not.
        if (i < 32 && (base.GetUnread() >> i & 1u) && (!overLoop || base.IsOwed(i))) continue;
        if (!(keys.weight > 0.0f) || !HoverPoseGrid::HasGrid(keys)) continue;
        KedoVector3 p;
        KedoQuaternion q;
        HoverPoseGrid::Sample(keys, throttleNow, steerNow, p, q);
        if (overLoop) {
            pose.position = pose.position + p * scale;
            pose.rotation = q * pose.rotation;
        } else {
            pose.position = p * scale;
            pose.rotation = q;
        }
    }
}

// Carries one user animation through request, fade in, play and fade out. A new request stays
// pending while the channel is active and starts once the old animation has faded out and its
// poses are disabled.
void HoverPhysics::StepUserChannel(KedoEffectorChannel& user, UserRequest& request,
                                   KedoAnimationCache& animations, float scale, float dt) {
    if (request.name == 0) {
        // Stop: the animation ends with its current play.
        user.SetPlays(0);
        request.name = kNoRequest;
    } else if (request.name != kNoRequest) {
        if (ChannelActive(user)) {
            // Another animation plays: let it finish this play, then start the new one.
            if (user.GetPlays() > 1) user.SetPlays(1);
        } else {
            KedoAnimation* anim = animations.FindItem(int(request.name));
            user.SelectAnimation(anim, scale);
            // An unknown name enables nothing, and the request is dropped all the same, so it is
            // not looked up again every step.
            if (anim) {
                user.SetPlays(unsigned(request.count));
                user.SetRate(request.rate * anim->GetRate());
                if (request.rate < 0.0f) user.SetFrame(kBackwardsStart);
                // Leaves the weight at the 0 set by OpenChannels or by the last fade out, so the
                // animation fades in instead of jumping.
                SetEnabled(user, true);
            }
            request.name = kNoRequest;
        }
    }
    // With no plays left, time is not advanced and the weight falls by 3 a second, so a full fade
    // out takes a third of a second. Fading in at 5 a second takes 0.2 s.
    if (user.GetPlays() == 0) {
        if (ChannelActive(user)) {
            const float w = user.GetPose(0).weight - 3.0f * dt;
            if (w <= 0.0f)
                SetWeights(user, 0.0f, false);
            else
                for (int i = 0; i < user.GetPoseCount(); ++i) user.GetPose(i).weight = w;
        }
    } else {
        const float w = user.GetPoseCount() > 0 ? min(1.0f, user.GetPose(0).weight + 5.0f * dt) : 0.0f;
        for (int i = 0; i < user.GetPoseCount(); ++i) user.GetPose(i).weight = w;
        user.AdvanceTime(dt);
    }
}

void HoverPhysics::UpdateSounds() {
    CraftPhysics::UpdateSounds();
    const GameObject* owner = OwnerObject();
    const bool hidden =
        owner && (owner->GetObjectFlags() & OBJECT_FLAG_INVISIBLE) && !MultiplayerManager::IsEnabled();
    // The early return also skips the boost sounds. Stopping is repeated every such step, and the
    // engine is started again by EnsurePlaying once the craft is heard.
    if (PhysicsManager::sCurrentPrio != 2 || hidden) {
        for (int slot : {kEngine, kMove, kBoost})
            if (mSounds[slot]) mSounds[slot]->Stop();
        return;
    }
    const KedoVector3 v = GetVelocity();
    const float speed = std::sqrt(DotProduct(v, v));
    // The engine and move sounds follow the craft to one place.
    SoundObject::Place place;
    if (mSounds[kEngine] || mSounds[kMove]) place = SoundObject::PlaceOf(GetOwner());
    if (SoundObject* engine = mSounds[kEngine]) {
        engine->EnsurePlaying();
        engine->UpdateAt(place);
        // Pitch rises in a straight line with speed: an idle pitch of 1 and a coefficient of 0.01
        // give 1.5 at speed 50.
        engine->SetPitch(mTuning.engineSpeedCoefficient * speed + mTuning.engineIdlePitch);
        engine->Set3DOverride(owner && owner->GetCameraIndex() >= 0 &&
                              ViewManager::GetCurrentView() != kViewCinematic);
    }
    if (SoundObject* move = mSounds[kMove]) {
        // Started once and played on while the craft moves, like the engine beside it: starting it
        // again every step would only ever play its first few milliseconds.
        if (speed > 0.0f) {
            if (!move->IsPlaying()) move->Play(true, 1.0f);
        } else {
            move->Kill();
        }
        move->UpdateAt(place);
    }
    if (mTuning.velocBoost > 0.0f) UpdateBoostSounds();
}

// Moves through start, loop and end by comparing the button with its value from the step before.
// It has to run once after each ApplyDynamics, or a change is missed or played twice. If one of
// the three sounds is absent, none is played.
void HoverPhysics::UpdateBoostSounds() {
    SoundObject* start = mSounds[kStart];
    SoundObject* boost = mSounds[kBoost];
    SoundObject* end = mSounds[kEnd];
    if (!start || !boost || !end) return;
    const bool now = buttons[2] != 0;
    if (now && !mPreviousSpecial) {
        end->Kill();
        start->Play(false, 1.0f);
    } else if (now) {
        // The loop follows the start sound.
        if (!start->IsPlaying() && !boost->IsPlaying()) {
            start->Kill();
            boost->Play(true, 1.0f);
        }
    } else if (mPreviousSpecial) {
        start->Kill();
        boost->Kill();
        end->Play(false, 1.0f);
    } else if (!end->IsPlaying()) {
        end->Kill();
    }
    start->Update();
    boost->Update();
    end->Update();
}
