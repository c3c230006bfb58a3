// The physics every driven unit shares: the four analogue controls and four button flags its
// controller sends, the unit's own animation skeleton, collision damage and collision sounds, a pain
// sound, damage smoke that thickens as the hull falls, a ground effect under the unit, an impact
// effect at collision points, and antennas that follow the unit's acceleration. The unit kinds
// (hover, walker, stationary, ...) derive from it and give the controls their meaning.
#pragma once

#include "game/objects/model/Physics.h"

class CraftClass;
class KedoMultiChannelSkeleton;
class KedoUnknown;
class ParticleEmitterDesc;
class ParticleEmitterObject;

class CraftPhysics : public Physics {
public:
    KEDO_TYPE(CraftPhysics, Physics)

    static constexpr int kMaxAntennas = 4;

    CraftPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const CraftClass& cls);
    CraftPhysics(const CraftPhysics& other, KedoObject* owner);
    ~CraftPhysics() override;
    CraftPhysics& operator=(const CraftPhysics&) = delete;

    void Kill() override;
    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    // Status regeneration, the base step, then (at full priority only) smoke and ground effect.
    void ApplyDynamics(float dt) override;
    // The body's kinematics, then the antennas bend with the unit's acceleration.
    void ApplyKinematics(float dt) override;
    using Physics::CollisionCallBack;
    void CollisionCallBack(KedoTransform* other, float impulse, const KedoVector3& point,
                           const KedoVector3& normal) override;
    void UpdateSounds() override;
    void ApplyHit(const KedoVector3& shotPosition, const KedoVector3& shotVelocity, float damage) override;
    float GetThrot() const final { return throttle; }
    float GetStrafe() const final { return strafe; }
    float GetPitch() const final { return pitch; }
    float GetSteer() const final { return steer; }
    DriveControls GetDriveControls() const final { return {throttle, strafe, pitch, steer}; }
    bool GetSpecial() const override { return buttons[2] != 0; }

    const CraftClass& GetCraftClass() const;
    KedoMultiChannelSkeleton* GetSkeleton() const { return skeleton; }
    ParticleEmitterObject* GetDamageEmitter() const { return damageEmitter; }
    ParticleEmitterObject* GetGroundEmitter() const { return groundEmitter; }
    SoundObject* GetCraftSound(int slot) const { return sounds[slot]; }
    float GetLastPainTime() const { return lastPainTime; }

    // Whether the class looks the node up by name for something other than its picture (a mount,
    // a fire or eye point, an effect, a turret or antenna), or it bears a hard point's name.
    static bool NamedByClass(const CraftClass& cls, const KedoObject& node);

protected:
    // Of the skeleton's candidate effectors (bit i: effector i), those whose nodes have no child, no
    // position watcher and only draw: their poses only the picture reads. What hangs below a node,
    // and who watches it, may change, so the answer is kept on the nodes (KeepAnswersAbout) and
    // worked out again only once one of them changed: a battle's turn mostly changes none, and
    // reading every candidate's node each step would bring in lines nothing else of the turn reads.
    uint32_t PlainLeaves(uint32_t candidates);

    // The drive controls every craft kind reads alike from its input port: the four sticks, and the
    // three fire buttons into buttons 0 to 2. False for any other channel.
    bool ReadDriveChannel(unsigned int channel, MessagePort::Value value);

    // The controls and button flags; the kinds set them from their input port.
    float throttle = 0.0f;
    float strafe = 0.0f;
    float pitch = 0.0f;
    float steer = 0.0f;
    unsigned char buttons[4] = {};
    KedoUnknown* attached = nullptr; // one reference; released by Kill
    float geometryScale = 1.0f;
    KedoMultiChannelSkeleton* skeleton = nullptr; // owned
    float collisionScale = 0.0025f;
    unsigned int antennaNames[kMaxAntennas] = {};
    // Vehicle, terrain, vrok, prop and pain sounds; one reference each. Set while the physics is made
    // and not replaced after.
    SoundObject* sounds[5] = {};
    // Bit i: slot i holds no sound, or one that never plays and has been killed. A step passes such
    // a slot by without reading its sound, which nothing will change again.
    unsigned char quietSounds = 0;

private:
    void UpdateDamageSmoke();
    void UpdateGroundEffect();
    void StopGroundEmitter();
    void PlayCollisionSound(const GameObject* self, const GameObject* other, float impulse);
    // Notes whether any antenna is named: a craft without one has no antenna work a step.
    void NoteAntennas();

    ParticleEmitterDesc* damageEffect = nullptr;    // one reference
    ParticleEmitterObject* damageEmitter = nullptr; // one reference
    KedoObject* damageNode = nullptr;
    ParticleEmitterDesc* groundEffect = nullptr;    // one reference
    ParticleEmitterObject* groundEmitter = nullptr; // one reference
    float groundEffectHeight = 10.0f;
    ParticleEmitterDesc* impactEffect = nullptr; // one reference
    float painThreshold = 3.4028235e38f;
    float painDelay = 3.4028235e38f;
    float lastPainTime = 0.0f;
    bool hasAntennas = false;
    // The last PlainLeaves answer, the candidates it was for and KeptStamp when it was worked out.
    bool mLeavesKept = false;
    uint32_t mLeaves = 0;
    uint32_t mLeavesOf = 0;
    uint32_t mLeavesStamp = 0;
};
