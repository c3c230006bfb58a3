/*
 * Carries a shot through its life. The class's template holds one such behaviour, and CreateClone
 * copies it for another object, with the settings but without the running effect, light or target.
 * In each step ApplyDynamics reads the target, ages the shot and creates any follower still
 * missing, while ApplyKinematics moves the followers along. Kill lets go of emitters, followers
 * and target before the base class finishes; the hit sounds stay until destruction.
 */
#include "game/weapons/OrdnancePhysics.h"

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/app/GameWorlds.h"
#include "game/environment/CapsuleData.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/OrdnanceClass.h"
#include "platform/sound/Sound.h"

#include <strings.h>

KEDO_TYPE_DEFINE(OrdnancePhysics);

namespace {

// The conquest mode of a multiplayer match, where laser bolts wear their team's colour.
constexpr int kConquestMode = 1;

// The node a shot's flight effect follows, looked up in every new shot.
unsigned int EffectNodeCRC() {
    // Worked out on the first call and kept, as each new shot asks for it.
    static const unsigned int crc = CalcStrCRC("hp_fx_1", 0);
    return crc;
}

} // namespace

OrdnancePhysics::OrdnancePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const OrdnanceClass& c)
    : Physics(object, body, c) {
    mExplosionClass = c.GetExplosionClass();
    mLifeLeft = c.GetLifeSpan();
    Hold(mEmitter = c.GetFlightEmitter());
    mLight = c.GetLight();
    Hold(mHitTerrainSound = c.GetHitTerrainSound());
    Hold(mHitObjectSound = c.GetHitObjectSound());
    // Has to follow the assignment of mEmitter, whose name decides the looks.
    TakeTeamLooks();
    if (object) mEffectNode = static_cast<KedoObject*>(object->Find(EffectNodeCRC()));
}

// The effect, light object and target are not copied and start null, so the clone creates its own
// followers in its first step and shares none with the original.
OrdnancePhysics::OrdnancePhysics(const OrdnancePhysics& other, KedoObject* newObject)
    : Physics(other, newObject), mExplosionClass(other.mExplosionClass), mLifeLeft(other.mLifeLeft),
      mLight(other.mLight) {
    Hold(mEmitter = other.mEmitter);
    Hold(mHitTerrainSound = other.mHitTerrainSound);
    Hold(mHitObjectSound = other.mHitObjectSound);
    // Every shot is a copy of its class's prototype, with the same flight emitter. A look the prototype
    // holds stays the one listed under its name while it is held, so a shot takes it as it is rather
    // than looking both up by name again; a prototype without both looks the shot works out itself.
    if (other.mTeamLook[0] && other.mTeamLook[1]) {
        for (int i = 0; i < 2; ++i) Hold(mTeamLook[i] = other.mTeamLook[i]);
    } else {
        TakeTeamLooks();
    }
    // The node belongs to one particular object, so it is searched for again in the new one
    // instead of copying the other's pointer.
    if (newObject) mEffectNode = static_cast<KedoObject*>(newObject->Find(EffectNodeCRC()));
}

// May run after Kill has already dropped some of these, so it relies on Drop leaving a null
// pointer behind.
OrdnancePhysics::~OrdnancePhysics() {
    ReleaseFollowers();
    Drop(mEmitter);
    Drop(mTeamLook[0]);
    Drop(mTeamLook[1]);
    Drop(mHitTerrainSound);
    Drop(mHitObjectSound);
}

// Either colour of a laser leads to the same pair, stored blue first for team 1 and red second for
// team 2. Names are compared without regard to case, and other emitters, or none, leave both looks
// null. The entries are overwritten without a Drop, so this may run only while they are empty, as
// in the constructors.
void OrdnancePhysics::TakeTeamLooks() {
    const char* name = mEmitter ? mEmitter->mName : "";
    const char* looks[2] = {nullptr, nullptr};
    if (!strcasecmp(name, "redlaser") || !strcasecmp(name, "bluelaser")) {
        looks[0] = "bluelaser";
        looks[1] = "redlaser";
    } else if (!strcasecmp(name, "bigredlaser") || !strcasecmp(name, "bigbluelaser")) {
        looks[0] = "bigbluelaser";
        looks[1] = "bigredlaser";
    }
    for (int i = 0; i < 2; ++i) mTeamLook[i] = looks[i] ? ParticleEmitterDesc::Get(looks[i]) : nullptr;
}

KedoTransform* OrdnancePhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) OrdnancePhysics(*this, owner);
}

ParticleEmitterDesc* OrdnancePhysics::GetTeamLook(int team) const {
    // Team 1 reads entry 0 and team 2 entry 1; any other number gives null instead of an index
    // outside the array.
    return team == 1 || team == 2 ? mTeamLook[team - 1] : nullptr;
}

// Falls back to the class's emitter when the team has no look. The result is borrowed: no
// reference is added for the caller.
ParticleEmitterDesc* OrdnancePhysics::EmitterForTeam(int team) const {
    if (MultiplayerManager::IsEnabled() && MultiplayerManager::GetGameMode() == kConquestMode)
        if (ParticleEmitterDesc* look = GetTeamLook(team)) return look;
    return mEmitter;
}

void OrdnancePhysics::ReleaseFollowers() {
    if (mEffectObject) {
        // One last particle where the shot ended, then the trail fades by itself.
        mEffectObject->AddParticle();
        mEffectObject->Stop();
        Drop(mEffectObject);
    }
    if (mLightObject) {
        // Switched off before the reference goes, so it does not stay lit should something else
        // still hold it.
        mLightObject->SetEnable(false);
        Drop(mLightObject);
    }
}

void OrdnancePhysics::Kill() {
    // With mEmitter gone, a later ApplyDynamics cannot start a second effect once ReleaseFollowers
    // has cleared the first.
    Drop(mEmitter);
    Drop(mTeamLook[0]);
    Drop(mTeamLook[1]);
    ReleaseFollowers();
    Drop(mTarget);
    Physics::Kill();
}

void OrdnancePhysics::HideEffect() {
    // Affects only an effect that already exists; before the first ApplyDynamics there is none to
    // hide.
    if (mEffectObject) mEffectObject->mHidden = true;
}

void OrdnancePhysics::ReadTargetPort() {
    unsigned int channel = 0;
    MessagePort::Value value = 0;
    // When several target messages are waiting, the last one wins. A value that is not a
    // GameObject casts to null and so clears the target.
    while (GetInputPort().Pop(channel, value)) {
        if (channel != kTargetChannel) continue;
        SetTarget(KedoCast<GameObject>(reinterpret_cast<KedoRef*>(value)));
    }
    if (mTarget && !mTarget->IsLive()) Drop(mTarget);
}

void OrdnancePhysics::SetTarget(GameObject* target) {
    // Without this return, the same target could lose its last reference in Drop before Hold takes
    // a new one.
    if (target == mTarget) return;
    Drop(mTarget);
    mTarget = target;
    Hold(mTarget);
}

void OrdnancePhysics::KillShot() {
    Kill();
    if (KedoObject* owner = GetOwner()) owner->Kill();
}

void OrdnancePhysics::BuildHere(GameObjectClass* cls) const {
    const KedoObject* object = GetOwner();
    if (!cls || !object) return;
    const auto* shot = KedoCast<GameObject>(object);
    GameObjectDescriptor desc;
    desc.team = shot ? shot->GetTeam() : 0;
    desc.classFileCrc = cls->GetNameCRC();
    desc.cls = cls;
    desc.orientation = object->GetRotation();
    desc.position = object->GetPosition();
    desc.ownerSeq = GetOwnerSeq();
    // Build returns a reference, given up at once because the caller gets nothing back.
    if (GameObject* built = cls->Build(desc)) built->Release();
}

void OrdnancePhysics::ApplyDynamics(float dt) {
    ReadTargetPort();
    // Only counts down and may pass below zero; this class does not end the shot when life runs
    // out.
    mLifeLeft -= dt;

    KedoObject* object = GetOwner();
    // The effect is created in a step rather than in the constructor, and the team is read at that
    // moment. A team set after the effect exists no longer changes its look.
    if (!mEffectObject && mEmitter && object) {
        const GameObject* shot = KedoCast<GameObject>(object);
        ParticleEmitterDesc* emitter = EmitterForTeam(shot ? shot->GetTeam() : 0);
        mEffectObject = ParticleManager::CreateObjectHandled(object->GetRotation(), object->GetPosition(),
                                                             emitter, nullptr, true, true);
    }
    // Without a visual world or video device there is no light, and the attempt is repeated each
    // step until one is created. A range of 10 makes a capsule of length 10 and radius 5.
    if (mLight && !mLightObject && gameVisWorld && gameVisWorld->GetVideo()) {
        auto* capsule = new (false) CapsuleData;
        capsule->length = mLight->range;
        capsule->radius = mLight->range * 0.5f;
        for (int i = 0; i < 4; ++i) capsule->colour[i] = mLight->color[i];
        mLightObject = gameVisWorld->GetVideo()->CreateTxLight(CapsuleData::kTxLightKind, *capsule);
        capsule->Release();
        if (mLightObject) mLightObject->SetEnable(true);
    }
    Physics::ApplyDynamics(dt);
}

void OrdnancePhysics::ApplyKinematics(float dt) {
    // The base step goes first, so the followers are placed where it leaves the shot.
    Physics::ApplyKinematics(dt);
    KedoObject* object = GetOwner();
    if (!object) return;
    if (mEffectObject) {
        // With the node the effect takes its full world matrix; without it, the shot's own
        // rotation and position. The light uses the shot in both cases.
        if (mEffectNode) {
            const KedoMatrix world = mEffectNode->GetWorldMatrix();
            mEffectObject->SetObjectMatrix(world);
        } else {
            mEffectObject->CopyRotation(*object);
            mEffectObject->SetPosition(object->GetPosition());
        }
    }
    if (mLightObject) {
        mLightObject->CopyRotation(*object);
        mLightObject->SetPosition(object->GetPosition());
    }
}

// Unlike BuildHere, this hands the built object to the caller, sets a velocity and leaves the
// orientation at the descriptor's default.
GameObject* OrdnancePhysics::BuildExplosion(const KedoVector3& position, const KedoVector3& velocity) const {
    if (!mExplosionClass) return nullptr;
    const GameObject* shot = KedoCast<GameObject>(GetOwner());
    GameObjectDescriptor desc;
    desc.team = shot ? shot->GetTeam() : 0;
    desc.classFileCrc = mExplosionClass->GetNameCRC();
    desc.cls = mExplosionClass;
    desc.position = position;
    desc.velocity = velocity;
    desc.ownerSeq = GetOwnerSeq();
    return mExplosionClass->Build(desc);
}
