/*
 * Flies a shot and decides how it ends. The class's template is copied for each shot, and both
 * constructors finish by launching the owner along its front. From then on each step may end the
 * shot, through its lifetime or near its target, and a contact makes it pass on, be deflected, or
 * do damage and explode. Emitters are held by reference, one for each copy.
 */
#include "game/weapons/BulletPhysics.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/app/PlayerPad.h"
#include "game/environment/effects/DecalManager.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/BulletClass.h"
#include "game/weapons/BulletPhysicsGlobals.h"
#include "platform/input/Input.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

#include <cmath>

KEDO_TYPE_DEFINE(BulletPhysics);

// May stay null, in which case a hit on terrain leaves a mark of the default size.
BulletPhysics::ScorchFunction BulletPhysics::sScorchOf = nullptr;

namespace {

float Dot(const KedoVector3& a, const KedoVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

KedoVector3 Cross(const KedoVector3& a, const KedoVector3& b) {
    return KedoVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The smallest scorch mark and the random share added to it.
constexpr float kScorchBase = 2.0f;
constexpr float kScorchRandom = 2.0f;

} // namespace

BulletPhysics::BulletPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const BulletClass& cls)
    : OrdnancePhysics(object, body, cls), damage(cls.damageValue), mDeflectEmitter(cls.GetDeflectEmitter()),
      mShieldedEmitter(cls.GetShieldedEmitter()), mForwardSpeed(cls.velocForward),
      mFriendScale(cls.friendScale), mInheritRatio(cls.inheritRatio), mDetonateClass(cls.detonateClass) {
    if (mDeflectEmitter) mDeflectEmitter->AddRef();
    if (mShieldedEmitter) mShieldedEmitter->AddRef();
    const float range = std::fabs(cls.triggerRange);
    // The sign carries the mode: negative waits for the closest approach, positive fires as soon
    // as the target is in range. A range of 20 is stored as -20 or 20, and the distance test
    // squares it, so the sign does not matter there.
    mTriggerRange = cls.triggerClosest != 0 ? -range : range;
    Launch(mForwardSpeed, mInheritRatio);
}

BulletPhysics::BulletPhysics(const BulletPhysics& other, KedoObject* newObject)
    : OrdnancePhysics(other, newObject), mTriggerRange(other.mTriggerRange), damage(other.damage),
      mDeflectEmitter(other.mDeflectEmitter), mShieldedEmitter(other.mShieldedEmitter),
      mForwardSpeed(other.mForwardSpeed), mFriendScale(other.mFriendScale),
      mInheritRatio(other.mInheritRatio), mDetonateClass(other.mDetonateClass) {
    if (mDeflectEmitter) mDeflectEmitter->AddRef();
    if (mShieldedEmitter) mShieldedEmitter->AddRef();
    // Launches again rather than keeping the template's velocity, because the new owner faces its
    // own way.
    Launch(mForwardSpeed, mInheritRatio);
}

BulletPhysics::~BulletPhysics() {
    if (mDeflectEmitter) mDeflectEmitter->Release();
    if (mShieldedEmitter) mShieldedEmitter->Release();
}

KedoTransform* BulletPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) BulletPhysics(*this, owner);
}

// Adds a share of the velocity the body already has to the forward speed. At speed 100 and ratio
// 0.5, a body moving forward at 20 leaves at 110. A second call would count that share again.
void BulletPhysics::Launch(float forwardSpeed, float inheritRatio) {
    KedoObject* object = GetOwner();
    if (!object) return;
    const KedoMatrix m = object->GetObjectMatrix();
    const KedoVector3 front(m.front.x, m.front.y, m.front.z);
    SetVelocity(front * forwardSpeed + GetVelocity() * inheritRatio);
}

void BulletPhysics::ApplyDynamics(float dt) {
    // Does not end the step by itself: the proximity test below still runs for a shot whose time
    // is up.
    if (GetLifeLeft() < dt) KillShot();
    GameObject* target = GetTarget();
    KedoObject* object = GetOwner();
    if (mTriggerRange != 0.0f && target && object) {
        const KedoVector3 d = target->GetWorldPosition() - object->GetPosition();
        if (Dot(d, d) < mTriggerRange * mTriggerRange) {
            bool fire = mTriggerRange > 0.0f;
            if (!fire) {
                const KedoTransform* body = target->GetTransform();
                const KedoVector3 targetVelocity = body ? body->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
                // Positive when the distance is growing, so the shot goes off just after its
                // closest point. With a resting target 10 ahead and a speed of 50 the product is
                // -500 and the shot flies on; 10 past the target it is +500 and the shot fires.
                fire = Dot(d, targetVelocity - GetVelocity()) > 0.0f;
            }
            if (fire) {
                KillShot();
                if (mDetonateClass) BuildHere(mDetonateClass);
                return;
            }
        }
    }
    OrdnancePhysics::ApplyDynamics(dt);
}

// Builds the detonation class where the shot is, while Explode builds the explosion class. Without
// kill the shot itself flies on.
void BulletPhysics::Detonate(bool kill) {
    if (kill) KillShot();
    if (mDetonateClass) BuildHere(mDetonateClass);
}

void BulletPhysics::Explode(bool kill) {
    if (kill) KillShot();
    if (GetExplosionClass()) BuildHere(GetExplosionClass());
}

void BulletPhysics::StartEmitter(ParticleEmitterDesc* emitter) const {
    const KedoObject* object = GetOwner();
    if (!emitter || !object) return;
    // The creation call hands back a reference that is not kept here. It is released at once, and
    // the effect goes on without this shot.
    if (ParticleEmitterObject* effect = ParticleManager::CreateObjectHandled(
            object->GetRotation(), object->GetPosition(), emitter, nullptr, true, true))
        effect->Release();
}

void BulletPhysics::PlayImpactSound(Sound* sound) const {
    if (!sound) return;
    sound->PlayInit();
    Sample* sample = sound->GetChosenSample();
    SoundController* controller = sample ? sample->Play3DControlled(sound, false, 0.0f, -1.0f) : nullptr;
    if (auto* positioned = KedoCast<SoundController3D>(controller); positioned && GetOwner())
        positioned->SetPosition(GetOwner()->GetPosition());
    // Called with null when there is no sample, so AddSound has to accept that.
    BulletPhysicsGlobals::AddSound(controller);
}

void BulletPhysics::CollisionCallBack(KedoTransform* other, float, const KedoVector3&, const KedoVector3&) {
    KedoObject* object = GetOwner();
    if (!object) return;
    auto* shot = KedoCast<GameObject>(object);
    KedoObject* hitObject = other ? other->GetOwner() : nullptr;
    auto* victim = KedoCast<GameObject>(hitObject);
    StatusData* status = StatusData::Get(hitObject);
    // Taken before anything acts on the shot, since the steps after KillShot still need the place
    // of impact.
    const KedoVector3 position = object->GetPosition();
    const KedoVector3 velocity = GetVelocity();

    // Leaves before KillShot, so a protected object takes no damage and the shot is not ended by
    // the contact.
    if (status && status->isProtected) {
        StartEmitter(mShieldedEmitter);
        return;
    }
    if (status && status->deflecting && hitObject) {
        const KedoVector3 facing = hitObject->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        // Deflection works from the front only. With the object facing along z, a shot 2 ahead of
        // it gives 2 and is deflected; one behind gives a negative value and goes on to do damage.
        if (Dot(facing, position - hitObject->GetWorldPosition()) > 0.0f) {
            StartEmitter(mDeflectEmitter);
            // The shot now counts as the deflector's (told once, though it may touch the deflector
            // again on its way out).
            if (victim) {
                // Has to come before SetOwnerSeq: it compares with the previous owner, and
                // afterwards the two numbers would be equal.
                if (GetOwnerSeq() != victim->GetSeqNo()) EventTrace::Deflect(victim, shot);
                SetOwnerSeq(victim->GetSeqNo());
                if (shot) shot->SetTeam(victim->GetTeam());
            }
            return;
        }
    }
    if (status) {
        // The shooter is looked up by sequence number and may be gone by now, so it can be null.
        // Number 0 means there is none.
        GameObject* shooter = gameSimWorld && GetOwnerSeq() != 0
                                  ? gameSimWorld->GetObjectList().FindSequence(GetOwnerSeq())
                                  : nullptr;
        float d = damage;
        if (IsMyFriend(shot, victim)) d *= mFriendScale;
        gSetShotData(victim, shooter, GetClass(), d);
        if (d != 0.0f) {
            if (victim && victim->GetPlayerIndex() >= 0) {
                const float most = status->maxHull + status->maxShield;
                // The rumble grows with the share of full strength lost and is capped at 1: 20
                // damage out of 400 gives 0.5, while 100 would give 2.5 and becomes 1. An object
                // without hull or shield gets 1 and avoids the division by zero.
                float length = most > 0.0f ? 10.0f * d / most : 1.0f;
                if (!(length < 1.0f)) length = 1.0f;
                const int pad = PlayerPad::Of(victim->GetPlayerIndex());
                if (pad >= 0 && pad < 4) Input::StartForce(pad, length, true);
            }
            if (auto* physics = KedoCast<Physics>(other)) physics->ApplyHit(position, velocity, d);
            status->ApplyDamage(d);
            auto* body = KedoCast<KedoRigidBody>(other);
            if (body && body->IsActive() && body->IsPushable() && hitObject) {
                // The clamped value is squared below, so weak hits push far less than strong ones:
                // 0.5 leaves a quarter of the full impact.
                float a = d * status->impactScale;
                a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
                const float speed2 = Dot(velocity, velocity);
                // A shot at rest has no direction; the zero vector then gives neither push nor
                // spin.
                const KedoVector3 u =
                    speed2 > 0.0f ? velocity * (1.0f / std::sqrt(speed2)) : KedoVector3(0.0f, 0.0f, 0.0f);
                const float strength = status->impact * a * a;
                // Walkers are pushed but not spun.
                if (!body->IsTypeID(CalcLowerCRC("WalkerPhysics", 0))) {
                    const KedoVector3 r = position - hitObject->GetCollisionWorldPosition();
                    // The axis comes from the lever arm and the flight direction and is turned
                    // into the body's own frame, where the inertia is given. Hit 1 above its
                    // centre by a shot flying along z, an unrotated body turns about x.
                    const KedoVector3 axis = hitObject->GetLocalDirection(Cross(r, u));
                    const KedoVector3 inertia = body->GetInertia();
                    // A body without inertia about an axis cannot be spun about it.
                    const KedoVector3 spin(inertia.x != 0.0f ? axis.x / inertia.x : 0.0f,
                                           inertia.y != 0.0f ? axis.y / inertia.y : 0.0f,
                                           inertia.z != 0.0f ? axis.z / inertia.z : 0.0f);
                    body->SetOmega(body->GetOmega() + spin * (kSpinScale * strength));
                }
                body->SetVelocity(body->GetVelocity() + u * (kPushScale * strength));
            }
        }
    }
    // Reached even when nothing was damaged: a hit on an object without status, or with zero
    // damage, still ends the shot and explodes.
    KillShot();
    if (GetExplosionClass()) BuildHere(GetExplosionClass());
    if (!other) return;
    if (gameSimWorld && hitObject && hitObject == gameSimWorld->terrain) {
        if (BulletPhysicsGlobals::mDirtSprayDesc)
            ParticleManager::CreateObject(object->GetRotation(), position,
                                          BulletPhysicsGlobals::mDirtSprayDesc, nullptr);
        int scorch = 1;
        float least = 0.0f;
        // The hook may raise the least size or switch the mark off by setting scorch to something
        // other than 1.
        if (GetExplosionClass() && sScorchOf) sScorchOf(GetExplosionClass(), least, scorch);
        if (scorch == 1) {
            const float size = kScorchBase + kScorchRandom * KedoRandFloat();
            // The larger value wins: a least size of 3 replaces a random 2.5.
            DecalManager::AddScorchMark(position, least > size ? least : size);
        }
        PlayImpactSound(GetHitTerrainSound());
    } else {
        PlayImpactSound(GetHitObjectSound());
    }
}
