// The behaviour every ordnance kind builds on: it ages the shot, takes the target it is told about
// on channel 13, and runs the flight effect (team-coloured for laser bolts in a conquest match)
// and the capsule light that follow the shot. Hits, detonation and damage belong to the kinds.
#pragma once

#include "game/app/ControlChannels.h"
#include "game/objects/model/Physics.h"

class GameObjectClass;
class KedoTxLight;
class OrdnanceClass;
class ParticleEmitterDesc;
class ParticleEmitterObject;
class Sound;
struct KedoLightDescriptor;

class OrdnancePhysics : public Physics {
public:
    KEDO_TYPE(OrdnancePhysics, Physics)

    static constexpr unsigned int kTargetChannel = ControlChannel::kTarget;

    OrdnancePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const OrdnanceClass& c);
    OrdnancePhysics(const OrdnancePhysics& other, KedoObject* newObject);
    ~OrdnancePhysics() override;

    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    void ApplyDynamics(float dt) override;
    void ApplyKinematics(float dt) override;

    // Damage-dealing kinds multiply their damage; remote-detonated kinds keep their channel.
    virtual void ApplyDamageMultiplier(float) {}
    virtual int GetChannel() const { return 0; }
    virtual void SetChannel(int) {}

    void HideEffect();

    GameObjectClass* GetExplosionClass() const { return mExplosionClass; }
    float GetLifeLeft() const { return mLifeLeft; }
    void SetLifeLeft(float seconds) { mLifeLeft = seconds; }
    GameObject* GetTarget() const { return mTarget; }
    ParticleEmitterDesc* GetEmitter() const { return mEmitter; }
    ParticleEmitterDesc* GetTeamLook(int team) const;
    ParticleEmitterObject* GetEffectObject() const { return mEffectObject; }
    KedoTxLight* GetLightObject() const { return mLightObject; }
    Sound* GetHitTerrainSound() const { return mHitTerrainSound; }
    Sound* GetHitObjectSound() const { return mHitObjectSound; }
    // The emitter a shot of this team shows: its team's look in a conquest match, else the class's.
    ParticleEmitterDesc* EmitterForTeam(int team) const;

protected:
    // Takes every waiting message of the input port: channel 13 names the target; the others are
    // dropped. A target that has died is dropped too.
    void ReadTargetPort();
    // Replaces the target (null for none), holding a reference on the new one.
    void SetTarget(GameObject* target);
    // Ends the shot: its physics and its object die.
    void KillShot();
    // Builds a class at the shot's place, with its team, orientation and shooter; the world keeps
    // the object. Nothing for a null class.
    void BuildHere(GameObjectClass* cls) const;
    // Builds the explosion class at a point, with the shot's team and owner sequence; null when
    // the class is missing or cannot build.
    GameObject* BuildExplosion(const KedoVector3& position, const KedoVector3& velocity) const;

private:
    void TakeTeamLooks();
    void ReleaseFollowers();

    GameObjectClass* mExplosionClass = nullptr; // not referenced
    float mLifeLeft = 0.0f;
    ParticleEmitterDesc* mEmitter = nullptr;        // one reference
    ParticleEmitterDesc* mTeamLook[2] = {};         // teams 1 and 2, one reference each
    ParticleEmitterObject* mEffectObject = nullptr; // one reference
    KedoObject* mEffectNode = nullptr;              // "hp_fx_1" of the shot, not referenced
    const KedoLightDescriptor* mLight = nullptr;    // the class's
    KedoTxLight* mLightObject = nullptr;            // one reference
    Sound* mHitTerrainSound = nullptr;              // one reference
    Sound* mHitObjectSound = nullptr;               // one reference
    GameObject* mTarget = nullptr;                  // one reference
};
