// The class of every unit a player or the AI drives, label "craft", and the base of the hover,
// walker, flyer, tread, stationary, carrier, person and hero kinds. On top of the generic keys it
// reads the unit's weapons with their fire points and animations, turrets, recoil parts, turret
// controllers and antennas, status values, camera placement, lock-on settings, AI ranges and attack
// patterns, collision and pain sounds, HUD icon and weapon types, death animations and destruction
// data. Its template carries a CraftPhysics and AI data, and Build equips every unit it makes.
#pragma once

#include "engine/core/KedoPlane.h"
#include "game/ai/world/CraftAiParams.h"
#include "game/ai/world/TurretController.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/StatusData.h"
#include "game/views/CameraInfo.h"
#include "game/weapons/RecoilPhysics.h"

class Controller;
class DestructionData;
class KedoAnimation;
class KedoSkeleton;
class Physics;
class Sound;

// One turret entry: six numbers whose meaning the turret physics gives, four flags, and the two
// values ground-speed turrets use.
struct TurretDesc {
    float values[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    unsigned char head = 0;
    unsigned char spare = 0;
    unsigned char notHead = 1; // 1 by default, 0 for heads
    unsigned char groundSpeed = 0;
    float groundSpeedValues[2] = {0.0f, 0.0f};
};

class CraftClass : public GameObjectClass {
public:
    KEDO_TYPE(CraftClass, GameObjectClass)

    static constexpr int kMaxDeathAnims = 8;
    static constexpr int kMaxWeapons = 16;
    static constexpr int kMaxFirePoints = 16;
    static constexpr int kMaxTurrets = 16;
    static constexpr int kMaxRecoils = 16;
    static constexpr int kMaxControls = 16;
    static constexpr int kMaxAntennas = 4;
    static constexpr int kIconSize = 32;
    // The eye point of a class that names none.
    static constexpr unsigned int kDefaultEyePoint = 0xB5ECAA36;

    // The sound entries of a craft, in the order its physics makes their sound objects.
    enum SoundSlot { kCollideVehicle, kCollideTerrain, kCollideVrok, kCollideProp, kPain, kSoundSlots };

    // The prototype of a kind: the craft defaults.
    explicit CraftClass(const char* label);
    // A class read from its file: the generic keys, then the craft keys over the parent's values.
    CraftClass(const char* name, const CraftClass& parent, const KedoFile& file);
    ~CraftClass() override;

    float GetCollisionDamageMultiplier() override { return collisionDamageMultiplier; }
    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    GameObject* Build(const GameObjectDescriptor& desc) const override;
    const WeaponClass* GetWeaponClass(int i) const override;
    WeaponClass* GetWeaponClass(int i) override;
    // The nine camera values (a CameraInfo).
    void* GetCameraInfo() override { return &cameraInfo; }
    float GetLockRange(bool zoomed) const override { return zoomed ? lockRangeZoomed : lockRangeNormal; }
    // The four planes (KedoPlane[4]) of the normal or the zoomed lock volume.
    const void* GetLockVolume(bool zoomed) const override { return lockVolumes[zoomed ? 1 : 0]; }
    float GetZoomFactor() const override { return zoomFactor; }
    KedoSurface* GetUnitIcon() override;
    int GetSecondaryWeaponType() override { return secondaryWeaponType; }
    int GetSpecialWeaponType() override { return specialWeaponType; }

    // The hardpoint name CRC of weapon i (0 for none or out of range).
    unsigned int GetHardpointName(int i) const;

    // The factory name a local player's controller is built through; the player's code registers it,
    // so the unit kinds do not link it. Without it a player's unit keeps its class's controller.
    static constexpr const char* kPlayerControllerName = "PlayerController";

    unsigned int eyePoint = kDefaultEyePoint;
    KedoSkeleton* skeleton = nullptr; // one reference
    KedoAnimation* deathAnims[kMaxDeathAnims] = {};
    int deathAnimCount = 0;
    float collisionScale = 0.0025f;
    unsigned int weaponHardpoints[kMaxWeapons] = {};
    unsigned int weaponFirePoints[kMaxWeapons][kMaxFirePoints] = {};
    WeaponClass* weaponClasses[kMaxWeapons] = {};
    int weaponTriggerGroups[kMaxWeapons] = {};
    int weaponCycleCounts[kMaxWeapons] = {};
    int weaponCycleIndexes[kMaxWeapons] = {};
    unsigned int weaponAnimNodes[kMaxWeapons][kMaxFirePoints] = {};
    unsigned int weaponAnims[kMaxWeapons][kMaxFirePoints] = {};
    ParticleEmitterDesc* groundEffect = nullptr; // one reference
    float groundEffectValue = 10.0f;
    unsigned int damageEffectNode = 0;
    ParticleEmitterDesc* damageEffect = nullptr; // one reference
    ParticleEmitterDesc* impactEffect = nullptr; // one reference
    unsigned int turretNodes[kMaxTurrets] = {};
    TurretDesc turretDescs[kMaxTurrets];
    unsigned int turretAnimNodes[kMaxTurrets] = {};
    unsigned int turretAnims[kMaxTurrets] = {};
    unsigned int turretAimNodes[kMaxTurrets] = {};
    unsigned int recoilNodes[kMaxRecoils] = {};
    RecoilDesc recoilDescs[kMaxRecoils];
    unsigned int controlNodes[kMaxControls] = {};
    TurretControllerDesc controlDescs[kMaxControls];
    unsigned int antennaNodes[kMaxAntennas] = {};
    float antennaLengths[kMaxAntennas] = {};
    StatusDesc statusDesc;
    CameraInfo cameraInfo;
    unsigned int aiProcess = 0;
    CraftAiParams aiParams;
    float lockRangeNormal = 300.0f;
    float lockRangeZoomed = 600.0f;
    KedoPlane lockVolumes[2][4]; // normal set, zoomed set
    float zoomFactor = 4.0f;
    DestructionData* destructionData = nullptr; // one reference
    float collisionDamageMultiplier = 0.0f;
    Sound* deathAnimationSound = nullptr; // one reference
    SoundClass* sounds[kSoundSlots] = {}; // one reference each
    float painThreshold = 3.4028235e38f;
    float painDelay = 3.4028235e38f;
    char icon[kIconSize] = "";
    unsigned char secondaryWeaponType = 0;
    unsigned char specialWeaponType = 0;

private:
    void CopyFromParent(const CraftClass& parent);
    void LoadSkeleton();
    void ReadKeys(const char* name, const CraftClass& parent, const KedoFile& file);
    void ReadWeapons(const KedoFile& file);
    void ReadEffects(const KedoFile& file);
    void ReadStatus(const KedoFile& file);
    void ReadTurrets(const KedoFile& file);
    void ReadParts(const KedoFile& file);
    void ReadCamera(const KedoFile& file);
    void ReadAi(const KedoFile& file);
    void BuildTurretControllers(GameObject* unit, Controller* controller) const;
    void BuildTurrets(GameObject* unit) const;
    void MountWeapons(GameObject* unit) const;
    void StartEffects(GameObject* unit) const;
};

// The four planes of a lock volume from its four angles in radians.
void SetLockPlanes(KedoPlane planes[4], float a1, float a2, float a3, float a4);

extern CraftClass gCraftClass;
