/*
 * Runs the part of a mounted weapon's step that does not depend on its kind. A template takes
 * costs, sounds and emitter from its weapon class and copies take them from the template, each
 * holding its own references. Mounting then fills the fire points and animations and binds the
 * input port to a controller, whose messages ReadPort turns into trigger, target and aim. The base
 * ApplyDynamics empties that port at its end, so a kind has to call ReadPort first.
 */
#include "game/weapons/WeaponPhysics.h"

#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/app/Controller.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/WeaponAnimation.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

KEDO_TYPE_DEFINE(WeaponPhysics);

namespace {

// Returns false and leaves timer untouched for a transform that is no weapon or is outside group
// 0. Otherwise the seconds add to what is left: 6 left plus 10 gives 16, which timer hands back.
bool PowerupPrimary(KedoTransform* body, float seconds, float& timer) {
    auto* weapon = KedoCast<WeaponPhysics>(body);
    if (!weapon || weapon->triggerGroup != 0) return false;
    weapon->powerupTimer += seconds;
    timer = weapon->powerupTimer;
    return true;
}

} // namespace

WeaponPhysics::WeaponPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const GameObjectClass& cls)
    : Physics(object, body, cls, PORT_WEAPON) {
    if (const auto* weapon = KedoCast<WeaponClass>(&cls)) {
        mAmmoCost = weapon->GetAmmoCost();
        mFireForce = weapon->GetFireForce();
        for (int i = 0; i < WeaponClass::SOUND_COUNT; ++i) {
            mSounds[i] = weapon->GetSoundEntry(i);
            Hold(mSounds[i].sound);
        }
        Hold(mEmitter = weapon->GetWeaponEmitter());
    }
}

// Members missing from this list start at their defaults, so the held target, trigger state and
// aim offset are not carried over either.
WeaponPhysics::WeaponPhysics(const WeaponPhysics& other, KedoObject* owner)
    : Physics(other, owner), triggerGroup(other.triggerGroup), mAmmoCost(other.mAmmoCost),
      mFireForce(other.mFireForce) {
    for (int i = 0; i < WeaponClass::SOUND_COUNT; ++i) {
        mSounds[i] = other.mSounds[i];
        Hold(mSounds[i].sound);
    }
    Hold(mEmitter = other.mEmitter);
}

WeaponPhysics::~WeaponPhysics() {
    // Kill releases everything; a behaviour destroyed without it still gives its references back.
    Drop(mTarget);
    for (WeaponClass::SoundEntry& entry : mSounds) Drop(entry.sound);
    for (SoundController*& playing : mPlaying) Drop(playing);
    for (ParticleEmitterObject*& emitter : mFirePointEmitters) Drop(emitter);
    Drop(mEmitter);
    for (WeaponAnimation*& animation : mAnimations) {
        delete animation;
        animation = nullptr;
    }
}

KedoTransform* WeaponPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) WeaponPhysics(*this, owner);
}

// Drop leaves each pointer null, so the destructor running later releases nothing a second time.
void WeaponPhysics::Kill() {
    Drop(mTarget);
    for (WeaponClass::SoundEntry& entry : mSounds) Drop(entry.sound);
    for (SoundController*& playing : mPlaying) {
        if (playing) playing->Stop();
        Drop(playing);
    }
    for (int i = 0; i < mFirePointCount; ++i) {
        if (mFirePointEmitters[i]) mFirePointEmitters[i]->Kill();
        Drop(mFirePointEmitters[i]);
    }
    Drop(mEmitter);
    for (int i = 0; i < mFirePointCount; ++i) {
        delete mAnimations[i];
        mAnimations[i] = nullptr;
    }
    Physics::Kill();
}

void WeaponPhysics::ApplyDynamics(float dt) {
    // Most weapons play nothing most of the time.
    if (mPlaying[PLAY_START] || mPlaying[PLAY_LOOP] || mPlaying[PLAY_FINISH]) FollowPlaying();
    for (int i = 0; i < mFirePointCount; ++i)
        if (mAnimations[i]) mAnimations[i]->Update(dt);
    powerupTimer -= dt;
    if (powerupTimer < 0.0f) powerupTimer = 0.0f;
    // Messages the kind did not read are stale by the next step.
    if (GetInputPort().GetCount() != 0) GetInputPort().Flush();
}

void WeaponPhysics::FollowPlaying() {
    KedoObject* object = GetOwner();
    // Taken by reference, so Drop empties the member itself, and ApplyDynamics stops calling here
    // once the three slots are null.
    for (SoundController*& playing : mPlaying) {
        if (!playing) continue;
        if (!playing->IsPlaying()) {
            Drop(playing);
            continue;
        }
        if (auto* controller = KedoCast<SoundController3D>(playing); controller && object) {
            controller->SetPosition(object->GetWorldPosition());
            controller->SetVelocity(object->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f)));
        }
    }
}

bool WeaponPhysics::AddFirePoint(KedoObject* node) {
    if (!node || mFirePointCount >= kMaxFirePoints) return false;
    mFirePoints[mFirePointCount++] = node;
    return true;
}

void WeaponPhysics::SetAnimation(int slot, KedoMultiChannelSkeleton* skeleton, KedoEffectorChannel* channel,
                                 KedoAnimation* animation, KedoObject* node, float scale) {
    if (slot < 0 || slot >= kMaxFirePoints) return;
    // The slot owns its record, so a replaced one is deleted first. ApplyDynamics advances only
    // slots below the fire point count.
    delete mAnimations[slot];
    mAnimations[slot] = new WeaponAnimation(skeleton, channel, animation, node, scale);
}

bool WeaponPhysics::BindController(KedoObject* hardpoint) {
    for (KedoObject* up = hardpoint; up; up = up->GetParent()) {
        auto* controller = static_cast<Controller*>(up->GetUserData(Controller::kUserDataId));
        if (!controller) continue;
        // The current output count is the next index: with the unit's physics at output 0, the
        // first weapon gets 1 and the second 2.
        controller->SetOutputPort(&GetInputPort(), unsigned(controller->GetOutputCount()));
        return true;
    }
    return false;
}

void WeaponPhysics::InstallPowerup() {
    GameObject::sWeaponPowerup = PowerupPrimary;
}

const WeaponClass* WeaponPhysics::GetWeaponClass() const {
    return KedoCast<WeaponClass>(GetClass());
}

void WeaponPhysics::PlaySound(int entry, int slot, bool looping, bool useOverrides) {
    const WeaponClass::SoundEntry& sound = mSounds[entry];
    if (!sound.sound) return;
    const GameObject* unit = mOwningUnit;
    const bool overrides = useOverrides && unit && (unit->GetObjectFlags() & OBJECT_FLAG_SOUND_OVERRIDE);
    // Without overrides the sample gets range 0 and volume -1; with them, an entry left at its
    // defaults passes -1 for both. A weapon with no owning unit never uses them.
    const float range = overrides ? sound.rangeOverride : 0.0f;
    const float volume = overrides ? sound.volumeOverride : -1.0f;
    sound.sound->PlayInit();
    Sample* sample = sound.sound->GetChosenSample();
    if (!sample) return;
    if (slot < 0) {
        KedoObject* object = GetOwner();
        sample->Play3D(sound.sound, object ? object->GetWorldPosition() : KedoVector3(0.0f, 0.0f, 0.0f),
                       range, volume);
        return;
    }
    // The old sound stops only once a sample was found, so otherwise the slot keeps what it
    // played. The new sound gets no position here; FollowPlaying sets it in a later step.
    StopSound(slot);
    mPlaying[slot] = sample->Play3DControlled(sound.sound, looping, range, volume);
}

void WeaponPhysics::StopSound(int slot) {
    if (mPlaying[slot]) mPlaying[slot]->Stop();
    Drop(mPlaying[slot]);
}

// The last message popped for a channel wins. With none for this weapon's group, trigger keeps the
// caller's value and the result is false.
bool WeaponPhysics::ReadPort(bool& trigger) {
    bool got = false;
    unsigned int channel = 0;
    MessagePort::Value value = 0;
    MessagePort& port = GetInputPort();
    while (port.Pop(channel, value)) {
        switch (channel) {
        case CHANNEL_PRIMARY:
        case CHANNEL_SECONDARY:
        case CHANNEL_SPECIAL:
            if (int(channel - CHANNEL_PRIMARY) == triggerGroup) {
                trigger = value != 0;
                got = true;
            }
            break;
        case CHANNEL_TARGET:
            // Controllers name the same target step after step: one already held stays as it is.
            if (reinterpret_cast<KedoRef*>(value) != static_cast<KedoRef*>(mTarget)) TakeTarget(value);
            break;
        case CHANNEL_AIM:
            // The casts through 16 bits restore the sign: 0xC0002000 gives yaw -16384, a factor of
            // -1, and pitch 8192, a factor of 0.5.
            mAimYaw = short(uint16_t(uint32_t(value) >> 16));
            mAimPitch = short(uint16_t(uint32_t(value) & 0xFFFF));
            break;
        default:
            break;
        }
    }
    // Checked on each read, after the loop, so a held target that died without any new message is
    // dropped too.
    if (mTarget && !mTarget->IsLive()) Drop(mTarget);
    return got;
}

// A value that is null or names something other than a GameObject leaves the weapon without a
// target.
void WeaponPhysics::TakeTarget(MessagePort::Value value) {
    Drop(mTarget);
    mTarget = KedoCast<GameObject>(reinterpret_cast<KedoRef*>(value));
    Hold(mTarget);
}
