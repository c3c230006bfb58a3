// The behaviour of a cannon: reads the weapon port, starts salvos while the trigger is held and
// firing credit is left, fires each shot of a salvo from the fire points in turn and, around each
// shot, plays the class sounds, rumbles the pad, starts the muzzle effect, kicks the recoil part and
// plays the fire point's animation. Weapons of one trigger group may share a rhythm: the cycle.
#pragma once

#include "game/weapons/CannonTuning.h"
#include "game/weapons/WeaponPhysics.h"

class CannonClass;
class StatusData;

class CannonPhysics : public WeaponPhysics {
public:
    KEDO_TYPE(CannonPhysics, WeaponPhysics)

    static constexpr float kPowerupDamage = 3.0f;

    CannonPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const CannonClass& cls);
    CannonPhysics(const CannonPhysics& other, KedoObject* owner);
    ~CannonPhysics() override;

    using WeaponPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    void ApplyDynamics(float dt) override;

    // A cycle of fewer than one weapon is taken as a cycle of one.
    void SetCycle(int count, int index) override;
    void SetRecoilPort(int firePoint, MessagePort* port) override;
    bool IsReady() const override { return shotsLeft == 0 && fireTimer >= 0.0f; }
    bool IsFiring() const override { return shotsLeft > 0; }
    void SetFireDelay(float delay) override;
    void SetVarianceYaw(float variance) override { tuning.varianceYaw = variance; }
    void SetVariancePitch(float variance) override { tuning.variancePitch = variance; }
    void SetOrdnance(GameObjectClass* cls) override { ordnance = cls; }

    // Lets the player statistics count the shots of local players; called at start-up.
    using RegisterShotFunction = void (*)(int player);
    static RegisterShotFunction sRegisterShot;
    // Each shot fired at a target is shown to the target's behaviour (a hero may raise its block
    // pose): the shot's world position and velocity. Registered by the unit kinds; unset, nothing.
    using CheckDeflectFunction = void (*)(KedoTransform* target, const KedoVector3& position,
                                          const KedoVector3& velocity);
    static CheckDeflectFunction sCheckBulletDeflect;

    MessagePort* GetRecoilPort(int i) const { return mRecoilPorts[i]; }

    // What an idle step reads comes first, after the weapon's own per-step state: most steps of a
    // cannon read nothing else of it.
    GameObjectClass* ordnance = nullptr;
    int autoFire = 1;
    float fireTimer = 0.0f;
    float salvoTimer = 0.0f;
    int shotsLeft = 0;
    GameObjectClass* powerupOrdnance = nullptr;
    CannonTuning tuning;
    int cycleCount = 1;
    int cycleIndex = 0;
    float cycleFireDelay = 0.5f;
    float cycleFireDelayVar = 0.0f;
    int cycleCounter = 0;
    int firePointIndex = 0;

private:
    // The part of a step that starts salvos (when `start`) and fires the shots that are due.
    [[gnu::noinline]] void Fire(bool start, bool previousTrigger);
    void FireShot(bool previousTrigger);
    // Lets paused fire-point animations play on once the owning unit's ammunition allows.
    void ResumeAnimations(const StatusData* status, bool previousTrigger);
    // Whether a fire point's animation waits, paused, for ammunition: only then is there anything
    // to resume.
    bool HasPausedAnimation() const;
    bool CanFire() const { return ordnance && mFirePointCount > 0; }

    MessagePort* mRecoilPorts[kMaxFirePoints] = {};
};
