/*
 * Flies a hover body through four states: flying, landing, landed and taking off. Each
 * ApplyDynamics step drains the input port, probes the ground, picks the next state from the
 * landing button and the height, and turns the result into force and torque. The state, the fly
 * ratio and the vertical sign carry over between steps, and the speed limits given to the steering
 * code depend on them. Gear animations start on a change of state, while the sounds follow changes
 * of the landing button. Cloning is what places a flyer, so its owner must be in position before
 * the clone is made.
 */
#include "game/objects/units/hover/FlyerPhysics.h"

#include "engine/core/KedoSphere.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/app/ControlChannels.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/sounds/SoundObject.h"
#include "game/objects/units/SolveEffector.h"
#include "game/objects/units/hover/FlyerClass.h"
#include "game/objects/units/hover/FlyerSteering.h"

#include <cmath>

KEDO_TYPE_DEFINE(FlyerPhysics);

namespace {

constexpr float kLastFrame = KedoEffectorChannel::kLastPhase;
constexpr unsigned int kLoop = 0xFFFFFFFFu;
// With a y dimension of 0.5 this gives 0.5625, but PlaceAtStart uses the rest height when that is
// larger.
constexpr float kStartLandedFactor = 1.125f;

KedoVector3 Xyz(const KedoVector4& v) {
    return {v.x, v.y, v.z};
}

// Heights of the origin above the lowest point of the collision box, on terrain and on an object.
void RestHeights(const KedoObject* owner, float& terrain, float& object) {
    // Without an owner everything is zero; a collision shape, if there is one, replaces the
    // height, centre and radius taken from the dimensions.
    const KedoVector4 d = owner ? owner->GetDimensions() : KedoVector4(0.0f, 0.0f, 0.0f, 0.0f);
    float halfHeight = d.y, centre = 0.0f, radius = d.w;
    if (const KedoCollision* shape = owner ? owner->GetCollision() : nullptr) {
        const KedoSphere& box = shape->GetSphere();
        halfHeight = box.size.y;
        centre = box.position.y;
        radius = box.radius;
    }
    // A box centred above the origin lowers the rest height: half height 1 and centre 0.3 give
    // 1.005 - 0.3 = 0.705, unless d.y is larger.
    terrain = max(d.y, 1.005f * halfHeight - centre);
    // On an object half the radius counts too: with radius 2.2913 the flyer rests at 1.1514
    // instead of 0.5025.
    object = max(terrain, 0.5f * 1.005f * radius);
}

// Without a game world nothing counts as terrain, so whatever is hit gets the object rest height.
bool IsTerrain(const KedoObject* hit) {
    return gameSimWorld && hit == gameSimWorld->terrain;
}

} // namespace

// Builds a flyer in the air at full fly ratio and does not place it. Sound slots the class leaves
// empty stay null, so their users test for that.
FlyerPhysics::FlyerPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const FlyerClass& cls)
    : HoverPhysics(owner, desc, cls), mAnimDeploy(cls.animDeploy), mAnimUndeploy(cls.animUndeploy),
      mAnimBase(cls.animLoop), mFlight(cls.flight) {
    mFlyRatio = 1.0f;
    RestHeights(owner, mTerrainRest, mObjectRest);
    for (int i = 0; i < FlyerClass::kFlyerSounds; ++i)
        if (SoundClass* entry = cls.flyerSounds[i]) mFlyerSounds[i] = entry->Instance(cls, owner);
    mSavedTopSpeed = mFlight.velocMaximumFly;
}

// The flight state is not copied: the clone begins as flying, and PlaceAtStart may then land it.
// Rest heights come from the source and are not measured again for the new owner.
FlyerPhysics::FlyerPhysics(const FlyerPhysics& other, KedoObject* owner)
    : HoverPhysics(other, owner), mTerrainRest(other.mTerrainRest), mObjectRest(other.mObjectRest),
      mVerticalSign(other.mVerticalSign), mAnimDeploy(other.mAnimDeploy), mAnimUndeploy(other.mAnimUndeploy),
      mAnimBase(other.mAnimBase), mFlight(other.mFlight) {
    mFlyRatio = other.mFlyRatio;
    for (int i = 0; i < FlyerClass::kFlyerSounds; ++i)
        if (other.mFlyerSounds[i]) mFlyerSounds[i] = other.mFlyerSounds[i]->CreateClone(owner);
    // The clone saves the top speed in force on the source, not the one the source had saved.
    mSavedTopSpeed = mFlight.velocMaximumFly;
    // PoseGear reads the state that PlaceAtStart sets, so the order matters.
    PlaceAtStart();
    PoseGear();
}

FlyerPhysics::~FlyerPhysics() {
    for (SoundObject*& sound : mFlyerSounds) {
        if (sound) sound->Release();
        sound = nullptr;
    }
}

KedoTransform* FlyerPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) FlyerPhysics(*this, owner);
}

// Decides whether a new flyer starts landed and, if so, moves its owner to the rest height.
void FlyerPhysics::PlaceAtStart() {
    KedoObject* owner = GetOwner();
    if (!owner) return;
    const KedoMatrix m = owner->GetObjectMatrix();
    const KedoVector3 up = Xyz(m.up);
    const KedoVector3 P = Xyz(m.position);
    const float length = mTuning.maxAltitude;
    KedoObject* hit = nullptr;
    KedoVector3 n(0.0f, 1.0f, 0.0f);
    // The ray runs down the body's own up axis, so a tilted flyer looks along its tilt.
    const KedoVector3 E = P - up * length;
    const float t = PhysicsManager::Get()->RayHit(owner, &hit, P, E, n);
    float ground = length;
    // Height is measured along the surface normal, not along the ray: 2 units down onto a slope
    // whose normal has y = 0.5 counts as 1.
    if (t < 1.0f) ground = -DotProduct((E - P) * t, Normalize(n));
    const float rest = hit && !IsTerrain(hit) ? mObjectRest : mTerrainRest;
    // With the object rest height 1.1514, a flyer at 1.0 starts landed and one at 1.16 stays in
    // the air. The negated test also leaves it flying if the height is not a number.
    if (!(ground <= max(kStartLandedFactor * owner->GetDimensions().y, rest))) return;
    mState = FlyerDynamics::kLanded;
    // The button has to be held along with the landed state, or the first step would read it as
    // released and take off.
    buttons[3] = 1;
    mFlyRatio = 0.0f;
    // The move uses the distance along the ray: from 0.3 above level ground with rest height
    // 1.1514, the body rises by 0.8514.
    const float along = t < 1.0f ? t * length : length;
    owner->SetPosition(P + up * (rest - along));
}

void FlyerPhysics::PoseGear() {
    KedoEffectorChannel* base = GetChannel(kAnimBase);
    // A flyer with a base loop animation is not posed here.
    if (!base || mAnimBase || !skeleton) return;
    const bool landed = mState == FlyerDynamics::kLanded;
    if (mAnimDeploy) {
        // Deploy ends with the gear down and undeploy begins with it down, so the two branches use
        // opposite frames.
        base->SelectAnimation(mAnimDeploy, geometryScale);
        base->SetFrame(landed ? kLastFrame : 0.0f);
    } else if (mAnimUndeploy) {
        base->SelectAnimation(mAnimUndeploy, geometryScale);
        base->SetFrame(landed ? 0.0f : kLastFrame);
    } else {
        return;
    }
    base->SetPlays(0);
    // Mixing and solving at once puts the pose on the skeleton without waiting for the first step.
    skeleton->MixChannels();
    for (int i = 0; i < skeleton->GetEffectorCount(); ++i)
        SolveEffector(skeleton->GetEffector(i), skeleton->GetPrimaryChannel().GetPose(i));
}

void FlyerPhysics::ReadInputs() {
    MessagePort& port = GetInputPort();
    unsigned int channel;
    MessagePort::Value value;
    // Empties the port, so the last value on a channel wins and unknown channels are dropped.
    while (port.Pop(channel, value)) {
        // The landing request is the flyer's fourth button.
        if (!ReadDriveChannel(channel, value) && channel == ControlChannel::kLand) buttons[3] = value != 0;
    }
}

void FlyerPhysics::ProbeGround(const KedoVector3& up, KedoVector3& normal, float& height, bool& found,
                               float& rest) const {
    const KedoVector3 P = Xyz(GetOwner()->GetObjectMatrix().position);
    const float length = mTuning.maxAltitude;
    const KedoVector3 E = P - up * length;
    PhysicsManager* world = PhysicsManager::Get();
    KedoObject* hit = nullptr;
    KedoVector3 n(0.0f, 1.0f, 0.0f);
    const float t = world->RayHit(GetOwner(), &hit, P, E, n);
    // These values stand on a miss: level ground at the full probe length, with the terrain rest
    // height.
    normal = KedoVector3(0.0f, 1.0f, 0.0f);
    height = length;
    found = t < 1.0f;
    if (found) {
        normal = Normalize(n);
        height = t * length;
    }
    rest = found && !IsTerrain(hit) ? mObjectRest : mTerrainRest;
    // A second look one second ahead along the velocity, so that the flyer rises before a slope.
    const KedoVector3 v = GetVelocity();
    const float radius = GetOwner()->GetDimensions().w;
    // The look ahead is skipped at or below one radius per second, 2.2913 for a radius of that
    // size; squares save a root.
    if (DotProduct(v, v) > radius * radius) {
        const KedoVector3 end = E + v;
        KedoObject* hit2 = nullptr;
        KedoVector3 k(0.0f, 1.0f, 0.0f);
        const float t2 = world->RayHit(GetOwner(), &hit2, P, end, k);
        if (t2 < 1.0f) {
            k = Normalize(k);
            if (k.y > 0.0f) {
                // The nearer and flatter the surface ahead, the more it counts: t2 = 0.4 and k.y =
                // 0.8 give 0.48, leaving 0.52 for the normal below.
                const float s = (1.0f - t2) * k.y;
                normal = Normalize(normal * (1.0f - s) + k * s);
            }
            // The second ray can only lower the height. Over flat ground both rays agree, so
            // nothing changes.
            height = min(height, -DotProduct((end - P) * t2, k));
        }
    }
}

void FlyerPhysics::PlayDeploy(KedoEffectorChannel& base, KedoAnimation* deploy, const KedoAnimation* undeploy,
                              float scale) {
    if (!deploy) return;
    // Mid-way through the other animation the gear is at the mirrored frame of this one.
    const bool mirrored = undeploy && base.GetAnimation() == undeploy;
    // The phase is read before SelectAnimation, while the channel still holds the old animation.
    // At 0.3 of undeploy, deploy starts at kLastFrame - 0.3.
    const float frame = mirrored ? kLastFrame - base.GetPhase() : base.GetPhase();
    base.SelectAnimation(deploy, scale);
    base.SetPlays(1);
    base.SetFrame(frame);
}

void FlyerPhysics::PlayUndeploy(KedoEffectorChannel& base, const KedoAnimation* deploy,
                                KedoAnimation* undeploy, float scale) {
    if (undeploy) {
        const bool mirrored = deploy && base.GetAnimation() == deploy;
        const float frame = mirrored ? kLastFrame - base.GetPhase() : base.GetPhase();
        base.SelectAnimation(undeploy, scale);
        base.SetPlays(1);
        base.SetFrame(frame);
    } else if (deploy) {
        // No undeploy animation: the deploy animation runs back once from where it is.
        base.SetRate(-deploy->GetRate());
        // A deploy that has finished has no plays left, so the backward run needs a new one.
        base.SetPlays(1);
    }
}

// Runs every step, mostly with equal states; gear animations start only on entering landing or
// taking off.
void FlyerPhysics::ChangeAnimation(int from, int to) {
    KedoEffectorChannel* base = GetChannel(kAnimBase);
    if (!base) return;
    if (to == FlyerDynamics::kLanding && from != FlyerDynamics::kLanding) {
        PlayDeploy(*base, mAnimDeploy, mAnimUndeploy, geometryScale);
    } else if (to == FlyerDynamics::kTakingOff && from != FlyerDynamics::kTakingOff) {
        PlayUndeploy(*base, mAnimDeploy, mAnimUndeploy, geometryScale);
    } else if (to == FlyerDynamics::kFlying && from == FlyerDynamics::kFlying && mAnimBase &&
               base->GetPlays() == 0 &&
               (base->GetAnimation() == mAnimDeploy || base->GetAnimation() == mAnimUndeploy)) {
        // The loop waits until the gear animation has used up its play, and for a step that both
        // begins and ends in flight.
        base->SelectAnimation(mAnimBase, geometryScale);
        base->SetPlays(kLoop);
    }
}

void FlyerPhysics::ApplyDynamics(float dt) {
    // Taken before the port is read, so that UpdateSounds can tell a fresh press or release from a
    // held button.
    mLandAtStart = buttons[3] != 0;
    ReadInputs();
    // Animations advance before the state changes, so a gear animation chosen below first moves on
    // the next step.
    UpdateAnimations(dt, PhysicsManager::sCurrentPrio == 2);

    KedoObject* body = GetOwner();
    const KedoMatrix S = body->GetObjectMatrix();
    FlyerDynamics::Input in;
    in.right = Xyz(S.right);
    in.up = Xyz(S.up);
    in.front = Xyz(S.front);
    in.velocity = GetVelocity();
    in.omega = GetOmega();
    in.throttle = throttle;
    in.strafe = strafe;
    in.pitch = pitch;
    in.steer = steer;
    in.boost = buttons[2] != 0;
    in.dt = dt;
    // The probe runs down the control frame's up axis: the body's own with relative pitch, else the
    // one nearest the world's that keeps the body's forward axis.
    KedoVector3 up = in.up;
    if (!mFlight.relativePitch) {
        const KedoVector3 r = CrossProduct(KedoVector3(0.0f, 1.0f, 0.0f), in.front);
        const float length = std::sqrt(DotProduct(r, r));
        // For a rolled body with a level nose this gives straight up, so the roll does not swing
        // the probe. With the nose straight up or down the cross product vanishes, and the body's
        // own up axis is kept to avoid dividing by zero.
        if (length > 1e-6f) up = CrossProduct(in.front, r * (1.0f / length));
    }
    bool found = false;
    ProbeGround(up, in.normal, in.height, found, in.rest);

    const int from = mState;
    // The last argument says that nothing lies within the probe, which ends a take-off whatever
    // the take-off altitude.
    mState =
        FlyerDynamics::NextState(from, buttons[3] != 0, in.height, in.rest, mFlight.takeoffAltitude, !found);
    ChangeAnimation(from, mState);
    // Must come before Accelerate, which works from the updated ratio and sign.
    FlyerDynamics::FlyRatio(mState, in.height, in.rest, mFlight, mFlyRatio, mVerticalSign);

    FlyerDynamics::Output out;
    FlyerDynamics::Accelerate(mTuning, mFlight, mState, mFlyRatio, mVerticalSign, in, out);
    SetForce(out.accel * GetMass());
    const KedoVector3 inertia = GetInertia();
    SetTorque(KedoVector3(inertia.x * out.alpha.x, inertia.y * out.alpha.y, inertia.z * out.alpha.z));
    // Calls CraftPhysics directly, passing over HoverPhysics, because the flight model replaces
    // the hover spring.
    CraftPhysics::ApplyDynamics(dt);
}

void FlyerPhysics::UpdateSounds() {
    HoverPhysics::UpdateSounds();
    SoundObject* takeoff = mFlyerSounds[FlyerClass::kTakeoffSound];
    SoundObject* landing = mFlyerSounds[FlyerClass::kLandingSound];
    const bool land = buttons[3] != 0;
    const bool down = mState == FlyerDynamics::kLanding || mState == FlyerDynamics::kLanded;
    SoundObject* starting = down ? landing : takeoff;
    SoundObject* other = down ? takeoff : landing;
    // True only in the step where the button changes and the state agrees. Pressing land in flight
    // plays the landing sound once; holding it plays nothing more.
    const bool pressed = down ? land && !mLandAtStart : !land && mLandAtStart;
    if (pressed) {
        // The opposite sound is cut first so that the two do not overlap.
        if (other) other->Kill();
        if (starting) starting->Play(false, 1.0f);
    } else if (starting && !starting->IsPlaying()) {
        starting->Kill();
    }
    if (takeoff) takeoff->Update();
    if (landing) landing->Update();
}

void FlyerPhysics::CalcControls(const KedoVector3& velocity, const KedoVector3& face, const KedoVector3& dest,
                                float& throttleOut, float& strafeOut, float& pitchOut, float& steerOut) {
    // Only the length of the velocity is used; its direction is dropped.
    CalcControlsFromDest(dest, std::sqrt(DotProduct(velocity, velocity)), face, throttleOut, strafeOut,
                         pitchOut, steerOut);
}

void FlyerPhysics::CalcControlsFromDest(const KedoVector3& dest, float speed, const KedoVector3& face,
                                        float& throttleOut, float& strafeOut, float& pitchOut,
                                        float& steerOut) {
    FlyerSteering::Craft craft;
    craft.frame = GetOwner()->GetWorldMatrix();
    craft.velocity = GetVelocity();
    craft.relativePitch = mFlight.relativePitch;
    // The limit follows the flight state, and the small floor keeps it above zero even when the
    // band gives 0.
    craft.topSpeed = max(GetTopSpeed(), 0.0001f);
    craft.brakingDist = GetBrakingDist(craft.topSpeed);
    craft.neutral = GetVelocNeutralHybrid();
    craft.minimum = GetVelocMinimumHybrid();
    craft.pitchPitchFly = mTuning.pitchPitchFly;
    const FlyerSteering::Controls c = FlyerSteering::FromDest(craft, dest, speed, face);
    throttleOut = c.throttle;
    strafeOut = c.strafe;
    pitchOut = c.pitch;
    steerOut = c.steer;
}

void FlyerPhysics::SetTopSpeed(float v) {
    // The neutral flight speed is the floor: with 15, a request for 5 stores 15 and one for 40
    // stores 40.
    mFlight.velocMaximumFly = max(mFlight.velocNeutralFly, v);
    // Saved as well, so a later RestoreTopSpeed does not bring back an older limit.
    mSavedTopSpeed = mFlight.velocMaximumFly;
}

float FlyerPhysics::GetVelocStrafeHybrid() const {
    // Outside full flight the ground value shrinks with the ratio: 20 at ratio 0.25 gives 5, and a
    // landed flyer gets 0.
    return mState == FlyerDynamics::kFlying ? mTuning.velocStrafeFly : mTuning.velocStrafe * mFlyRatio;
}

bool FlyerPhysics::GetFlightValues(FlightValues& out) const {
    out.landAltitude = mFlight.landAltitude;
    out.velocVerticalFly = mFlight.velocVerticalFly;
    out.velocMinimum = mFlight.velocMinimum;
    out.velocMaximum = mFlight.velocMaximum;
    out.velocMinimumFly = mFlight.velocMinimumFly;
    // From here on the values depend on the current state and ratio, so they describe this moment
    // only.
    out.verticalHybrid = GetVelocVerticalHybrid();
    out.strafeHybrid = GetVelocStrafeHybrid();
    out.minimumHybrid = GetVelocMinimumHybrid();
    out.neutralHybrid = GetVelocNeutralHybrid();
    out.maximumHybrid = GetVelocMaximumHybrid();
    out.omegaSpinHybrid = GetOmegaSpinHybrid();
    out.alphaSteerHybrid = GetAlphaSteerHybrid();
    return true;
}
