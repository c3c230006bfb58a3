/*
 * Turns a held trigger into salvos and salvos into shots, using two timers that gain the step's
 * time and pay for what they start. A positive fire timer is credit for starting a salvo; a salvo
 * timer at or above zero lets the next shot leave. ApplyDynamics decides whether there is anything
 * to do, Fire spends the timers, and FireShot builds the ordnance and plays its effects. Cannons
 * in a cycle each count the same turns and fire on their own index. Fire point animations are
 * paused while the ammunition would not last until that point's next shot.
 */
#include "game/weapons/CannonPhysics.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "game/app/ControlChannels.h"
#include "game/app/EventTrace.h"
#include "game/app/PlayerPad.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/views/GameCamera.h"
#include "game/weapons/CannonClass.h"
#include "game/weapons/OrdnancePhysics.h"
#include "game/weapons/WeaponAnimation.h"
#include "host/os/OS.h"
#include "platform/input/Input.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

KEDO_TYPE_DEFINE(CannonPhysics);

// Both hooks are optional; FireShot skips a hook that is null.
CannonPhysics::RegisterShotFunction CannonPhysics::sRegisterShot = nullptr;
CannonPhysics::CheckDeflectFunction CannonPhysics::sCheckBulletDeflect = nullptr;

namespace {

// The difference of two successive draws: -1 < r < 1, triangular.
float Spread() {
    // Separate statements fix the order of the draws; within one expression the compiler could
    // evaluate either first and flip the sign.
    const float a = KedoRandFloat();
    const float b = KedoRandFloat();
    return b - a;
}

// The base value less a variance times a spread; no draw without a variance.
float Varied(float value, float variance) {
    // A value of 1.0 with a variance of 0.2 stays between 0.8 and 1.2; a spread of 0.5 gives 0.9.
    return variance > 0.0f ? value - variance * Spread() : value;
}

KedoVector3 Row(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

// Pre-simulation steps longer than this jump a shot past what it should have hit.
constexpr float kLongPresimulation = 0.5f;
// Used in place of such a long step: at 30 units a second the shot starts 2.25 units ahead instead
// of 15 or more.
constexpr float kShortPresimulation = 0.075f;

} // namespace

// The tuning is copied, so SetFireDelay changes this cannon and not its class. The cycle delays
// are the full ones until SetCycle divides them.
CannonPhysics::CannonPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const CannonClass& cls)
    : WeaponPhysics(object, body, cls), ordnance(cls.ordnance), autoFire(cls.autoFire),
      powerupOrdnance(cls.powerupOrdnance), tuning(cls.tuning), cycleFireDelay(cls.tuning.fireDelay),
      cycleFireDelayVar(cls.tuning.fireDelayVar) {}

// Recoil ports are left out: each stands for a reference taken in SetRecoilPort, so a clone has to
// be given its own.
CannonPhysics::CannonPhysics(const CannonPhysics& other, KedoObject* owner)
    : WeaponPhysics(other, owner), ordnance(other.ordnance), autoFire(other.autoFire),
      powerupOrdnance(other.powerupOrdnance), tuning(other.tuning), cycleCount(other.cycleCount),
      cycleIndex(other.cycleIndex), cycleFireDelay(other.cycleFireDelay),
      cycleFireDelayVar(other.cycleFireDelayVar) {}

// Walks every slot, whereas Kill stops at the fire point count, and SetRecoilPort accepts ports
// beyond it.
CannonPhysics::~CannonPhysics() {
    for (MessagePort*& port : mRecoilPorts) {
        if (port && port->GetOwner()) port->GetOwner()->Release();
        port = nullptr;
    }
}

KedoTransform* CannonPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) CannonPhysics(*this, owner);
}

void CannonPhysics::Kill() {
    for (int i = 0; i < mFirePointCount; ++i) {
        if (mRecoilPorts[i] && mRecoilPorts[i]->GetOwner()) mRecoilPorts[i]->GetOwner()->Release();
        // Cleared so that the destructor does not release the same owner again.
        mRecoilPorts[i] = nullptr;
    }
    WeaponPhysics::Kill();
}

void CannonPhysics::SetCycle(int count, int index) {
    // The count is a divisor here and in the turn arithmetic of the animations, so it must be at
    // least 1. The index should lie between 0 and count - 1, because the counter in Fire wraps
    // there.
    if (count < 1) {
        const GameObjectClass* cls = GetClass();
        const char* name = cls ? InvertCRC(cls->GetNameCRC()) : nullptr;
        host::os::Report("Class %s: a cycle of %d weapons is taken as a cycle of 1\n", name ? name : "?",
                         count);
        count = 1;
    }
    cycleCount = count;
    cycleIndex = index;
    // Each turn takes a share of the delay: 0.6 s over 3 cannons is a turn every 0.2 s, and each
    // cannon still fires every 0.6 s.
    cycleFireDelay = tuning.fireDelay / float(count);
    cycleFireDelayVar = tuning.fireDelayVar / float(count);
}

void CannonPhysics::SetFireDelay(float delay) {
    tuning.fireDelay = delay;
    // Recalculates the share for each turn, which would otherwise keep the old delay.
    SetCycle(cycleCount, cycleIndex);
}

void CannonPhysics::SetRecoilPort(int firePoint, MessagePort* port) {
    if (firePoint < 0 || firePoint >= kMaxFirePoints) return;
    if (mRecoilPorts[firePoint] && mRecoilPorts[firePoint]->GetOwner())
        mRecoilPorts[firePoint]->GetOwner()->Release();
    mRecoilPorts[firePoint] = port;
    // The reference is held on the port's owner, and is given back when the port is replaced, on
    // Kill or in the destructor.
    if (port && port->GetOwner()) port->GetOwner()->AddRef();
}

void CannonPhysics::ApplyDynamics(float dt) {
    // Last step's state tells a fresh press from a trigger still held, which is what a cannon
    // without autoFire needs to start.
    const bool previousTrigger = mTriggerHeld;
    bool trigger = mTriggerHeld;
    ReadPort(trigger);
    mTriggerHeld = trigger;
    fireTimer += dt;
    salvoTimer += dt;
    // Most steps of a cannon neither start a salvo nor fire: they stay on this short path, and the
    // rest is kept out of line.
    bool start = false;
    if (shotsLeft == 0) {
        // A cannon with nothing to fire or nowhere to fire from keeps its trigger idle. A held
        // trigger starts salvos only once the firing credit is positive.
        const bool held = mTriggerHeld && (autoFire != 0 || !previousTrigger) && CanFire();
        start = held && fireTimer > 0.0f;
        // Credit does not build up while idle; with a 0.2 s delay, 5 idle seconds would otherwise
        // be worth 25 turns at the next press. A negative timer is left alone, so letting go of
        // the trigger does not shorten the delay.
        if (!held && fireTimer > 0.0f) fireTimer = 0.0f;
    }
    // A salvo under way goes on even if the trigger is released, since only its start looks at the
    // trigger.
    if (start || (shotsLeft != 0 && salvoTimer >= 0.0f)) {
        Fire(start, previousTrigger);
    } else if (HasPausedAnimation()) {
        if (const StatusData* status = StatusData::Get(mOwningUnit))
            ResumeAnimations(status, previousTrigger);
    }
    WeaponPhysics::ApplyDynamics(dt);
}

void CannonPhysics::Fire(bool start, bool previousTrigger) {
    // The unit's status is looked up once, by the first part of the step that needs it.
    StatusData* status = nullptr;
    bool statusRead = false;
    auto readStatus = [&] {
        if (!statusRead) {
            status = StatusData::Get(mOwningUnit);
            statusRead = true;
        }
        return status;
    };

    if (start) {
        readStatus();
        // The remainder carries over, so the rate of fire does not depend on the step length: a
        // credit of 0.01 less a delay of 0.2 leaves -0.19 to wait. Several turns can pass in one
        // long step.
        while (fireTimer > 0.0f) {
            // With 3 cannons, the one with index 1 lets turns 0 and 2 go by. Every turn costs the
            // delay, including those of the others and those without ammunition.
            if (cycleCounter == cycleIndex) {
                // A unit without status counts as out of ammunition. The whole salvo's cost is
                // tested here, as the single shots do not test it again.
                if (status && status->IsEnoughAmmo(triggerGroup, mAmmoCost, previousTrigger)) {
                    shotsLeft = tuning.salvoCount;
                    // The salvo starts from the credit left over: 0.01 less a salvoInit of 0.1
                    // gives -0.09, so the first shot leaves 0.09 s later.
                    salvoTimer = Varied(fireTimer - tuning.salvoInit, tuning.salvoInitVar);
                    if (mSounds[WeaponClass::SOUND_START].sound && GetWeaponClass()) {
                        if (mPlaying[PLAY_START]) mPlaying[PLAY_START]->Release();
                        mPlaying[PLAY_START] = nullptr;
                        PlaySound(WeaponClass::SOUND_START, PLAY_START, false);
                    }
                } else if (mSounds[WeaponClass::SOUND_EMPTY].sound) {
                    // The start and empty sounds share one slot, so its old reference is dropped
                    // before the slot is filled again.
                    if (mPlaying[PLAY_START]) mPlaying[PLAY_START]->Release();
                    mPlaying[PLAY_START] = nullptr;
                    PlaySound(WeaponClass::SOUND_EMPTY, PLAY_START, false);
                }
            }
            fireTimer -= Varied(cycleFireDelay, cycleFireDelayVar);
            if (++cycleCounter >= cycleCount) cycleCounter = 0;
        }
    }
    bool fired = false;
    if (shotsLeft != 0 && salvoTimer >= 0.0f) readStatus();
    // FireShot lowers both the count and the timer, which ends this loop. A timer of 0.03 with a
    // salvoDelay of 0.02 fires two shots in this step; with no delay the whole salvo leaves at
    // once.
    while (shotsLeft != 0 && salvoTimer >= 0.0f) {
        FireShot(previousTrigger);
        fired = true;
    }
    // A shot may have changed the world: a unit that had a status before it is asked again. Without
    // a shot nothing has changed the unit since the step began.
    if (fired) {
        if (status && (status = StatusData::Get(mOwningUnit))) ResumeAnimations(status, previousTrigger);
    } else if (HasPausedAnimation()) {
        if (const StatusData* now = readStatus()) ResumeAnimations(now, previousTrigger);
    }
}

// A rate of 0 with plays left marks a paused animation, the same test as in ResumeAnimations.
// Checking it first saves the status lookup on steps with nothing to resume.
bool CannonPhysics::HasPausedAnimation() const {
    for (int i = 0; i < mFirePointCount; ++i) {
        const WeaponAnimation* animation = mAnimations[i];
        if (animation && animation->GetPlaysLeft() > 0 && animation->GetCurrentRate() == 0.0f) return true;
    }
    return false;
}

// Fires one shot from the current fire point. The point and the ordnance class are used without a
// null test, relying on the CanFire check made before the salvo started.
void CannonPhysics::FireShot(bool previousTrigger) {
    KedoObject* point = mFirePoints[firePointIndex];
    StatusData* status = StatusData::Get(mOwningUnit);
    const KedoVector3 origin(0.0f, 0.0f, 0.0f);
    const KedoVector3 pointVelocity = point->GetWorldVelocity(origin);

    if (!mPlaying[PLAY_LOOP] && mSounds[WeaponClass::SOUND_LOOP].sound)
        PlaySound(WeaponClass::SOUND_LOOP, PLAY_LOOP, true);
    if (auto* loop = KedoCast<SoundController3D>(mPlaying[PLAY_LOOP])) {
        // The looping sound follows the fire point only when a shot leaves, and is stopped after
        // the last one.
        loop->SetPosition(point->GetWorldPosition());
        loop->SetVelocity(pointVelocity);
    }
    --shotsLeft;
    // Each shot pays its part: a cost of 6 over a salvo of 3 takes 2 a shot.
    if (status) status->SpendAmmo(triggerGroup, mAmmoCost / float(tuning.salvoCount));
    salvoTimer -= Varied(tuning.salvoDelay, tuning.salvoDelayVar);

    const float pitch = float(mAimPitch) * tuning.variancePitch / 16384.0f;
    const float yaw = float(mAimYaw) * tuning.varianceYaw / 16384.0f;
    // The spread is multiplied in before the point's world matrix, so it turns the shot about the
    // fire point's own axes and leaves its starting position unchanged.
    const KedoMatrix m = PitchYawMatrix(pitch, yaw, origin) * point->GetWorldMatrix();

    // Without a powerup class the normal ordnance is fired, and the powerup's damage multiplier
    // below still applies.
    GameObjectClass* cls = powerupTimer > 0.0f && powerupOrdnance ? powerupOrdnance : ordnance;
    GameObjectDescriptor desc;
    desc.team = mOwningUnit ? mOwningUnit->GetTeam() : 0;
    desc.cls = cls;
    desc.classFileCrc = cls->GetNameCRC();
    desc.orientation = KedoQuaternion(m);
    desc.position = Row(m.position);
    desc.velocity = pointVelocity;
    desc.ownerSeq = GetOwnerSeq();
    if (GameObject* shot = cls->Build(desc)) {
        EventTrace::Shot(GetOwnerSeq(), cls->GetNameCRC());
        // A target that has died is dropped before the new shot could be told to follow it.
        if (mTarget && !mTarget->IsLive()) {
            mTarget->Release();
            mTarget = nullptr;
        }
        if (auto* body = KedoCast<OrdnancePhysics>(shot->GetTransform())) {
            body->SetChannel(triggerGroup);
            if (powerupTimer > 0.0f) body->ApplyDamageMultiplier(kPowerupDamage);
            body->GetInputPort().PushObj(OrdnancePhysics::kTargetChannel, mTarget);
            if (mTarget && sCheckBulletDeflect && mTarget->GetTransform())
                sCheckBulletDeflect(mTarget->GetTransform(), shot->GetWorldPosition(), body->GetVelocity());
        }
        PhysicsManager* physics = PhysicsManager::Get();
        physics->CheckInitialCollision(shot, mOwningUnit);
        // The initial collision check may already have ended the shot, and only a live one is
        // moved ahead.
        if (shot->IsLive()) {
            float t = cls->GetPreSimulationTime();
            if (t > 0.0f) {
                if (t >= kLongPresimulation) t = kShortPresimulation;
                physics->Presimulate(shot, t);
            }
        }
        // Gives back the reference from Build; the shot is not used after this.
        shot->Release();
    }
    // A shot that could not be built still counts as fired.
    const int player = mOwningUnit ? mOwningUnit->GetPlayerIndex() : -1;
    if (sRegisterShot) sRegisterShot(player);
    if (mFireForce != 0.0f) {
        const int pad = PlayerPad::Of(player);
        if (pad >= 0 && pad < 4) Input::StartForce(pad, mFireForce, true);
    }
    if (mSounds[WeaponClass::SOUND_FIRE].sound) {
        const WeaponClass::SoundEntry& fire = mSounds[WeaponClass::SOUND_FIRE];
        const bool overrides = mOwningUnit && (mOwningUnit->GetObjectFlags() & OBJECT_FLAG_SOUND_OVERRIDE);
        fire.sound->PlayInit();
        if (Sample* sample = fire.sound->GetChosenSample())
            sample->Play3D(fire.sound, Row(m.position), overrides ? fire.rangeOverride : 0.0f,
                           overrides ? fire.volumeOverride : -1.0f);
    }
    if (mEmitter) ParticleManager::CreateObject(KedoQuaternion(), origin, mEmitter, point);
    if (MessagePort* recoil = mRecoilPorts[firePointIndex])
        recoil->Push(ControlChannel::kFirePrimary, MessagePort::Value(1), false);
    if (WeaponAnimation* animation = mAnimations[firePointIndex]) {
        animation->Start();
        // Counts the salvos until this point fires again: the turns before this cannon's next one
        // plus the salvos needed to go round its fire points. With 4 points, salvos of 2, 3
        // cannons, index 0 and the counter at 1, that is 2 + 2 = 4. Adding cycleCount keeps the
        // remainder from going negative.
        const int n =
            (cycleIndex - cycleCounter + cycleCount) % cycleCount + mFirePointCount / tuning.salvoCount;
        if (status && !status->IsEnoughAmmo(triggerGroup, mAmmoCost * float(n), previousTrigger))
            animation->SetPaused(true);
    }
    // The next salvo continues from the following point, as the index is not reset between salvos.
    if (++firePointIndex >= mFirePointCount) firePointIndex = 0;
    if (shotsLeft == 0) {
        StopSound(PLAY_LOOP);
        if (mSounds[WeaponClass::SOUND_FINISH].sound) {
            if (mPlaying[PLAY_FINISH]) mPlaying[PLAY_FINISH]->Release();
            mPlaying[PLAY_FINISH] = nullptr;
            PlaySound(WeaponClass::SOUND_FINISH, PLAY_FINISH, false);
        }
    }
}

void CannonPhysics::ResumeAnimations(const StatusData* status, bool previousTrigger) {
    for (int i = 0; i < mFirePointCount; ++i) {
        WeaponAnimation* animation = mAnimations[i];
        if (!animation || animation->GetPlaysLeft() <= 0 || animation->GetCurrentRate() != 0.0f) continue;
        // Counts the shots up to and including the next one from point i and turns them into
        // salvos. With 4 points, point 3 next and i = 1, that is 2 + 1 = 3 shots, or 3 salvos of
        // one; the turns before this cannon's own are added.
        const int n = ((mFirePointCount + i - firePointIndex) % mFirePointCount + 1) / tuning.salvoCount +
                      (cycleCount + cycleIndex - cycleCounter) % cycleCount;
        if (status->IsEnoughAmmo(triggerGroup, mAmmoCost * float(n), previousTrigger))
            animation->SetPaused(false);
    }
}
