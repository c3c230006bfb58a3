// Object classes: one per class file (".odf"), read once and cached by the ClassLoader, or one
// static prototype per kind registered under "_" and its label. A class owns a template object
// with its physics and collision shape, and Build hands out copies of it.
//
// Invariants: a class read from a file is owned by the ClassLoader alone (callers keep plain
// pointers); prototypes are static and never freed; a file class holds a reference on every
// shared object it copied from its parent (mesh, sprite, collision geometry, emitters, sound).
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoList.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/animation/KedoAnimationCache.h"
#include "game/entity/GameEntity.h"

#include <cstddef>
#include <string>

class CollisionGeometry;
class DestructionData;
class GameObject;
class KedoAllocator;
class KedoEntity;
class KedoFile;
class KedoGeometry;
class KedoObject;
class KedoSkeleton;
class KedoSpriteCache;
class Physics;
class KedoSurface;
class ParticleEmitterDesc;
class Physics;
class Sound;
class SoundClass;
class WeaponClass;
struct GameObjectDescriptor;
struct StatusDesc;

// The allocator object classes come from; start-up points it at the allocator of the phase.
// Null: the generic allocator.
extern KedoAllocator* gocAlloc;

// A part of the mesh that swaps to damaged geometry once the hull fraction falls to `fraction`.
struct DamageState {
    float fraction = 0.0f;
    KedoGeometry* geometry = nullptr;       // one reference
    unsigned int node = 0;                  // name CRC
    ParticleEmitterDesc* emitter = nullptr; // one reference, may be null
};

class GameObjectClass : public KedoUnknown {
public:
    KEDO_TYPE(GameObjectClass, KedoUnknown)

    static constexpr int kMaxEffects = 64;
    static constexpr int kMaxFlares = 128;
    static constexpr int kMaxDamageStates = 10;
    static constexpr int kMaxNoLoad = 32;
    // Text fields of a class file, terminator included. Longer values are cut to fit.
    static constexpr int kNodeNameSize = 32;
    static constexpr int kEmitterNameSize = 64;
    static constexpr int kFileNameSize = 128;
    static constexpr int kLabelSize = 256;

    // The prototype of a kind, registered under "_" + label.
    explicit GameObjectClass(const char* label);
    // A class read from its file: generic keys, template object, physics and collision shape.
    GameObjectClass(const char* name, const GameObjectClass& parent, const KedoFile& file);
    ~GameObjectClass() override;
    GameObjectClass(const GameObjectClass&) = delete;
    GameObjectClass& operator=(const GameObjectClass&) = delete;

    // Classes are taken from gocAlloc.
    static void* operator new(std::size_t size) noexcept;
    using KedoRef::operator delete;
    static void operator delete(void* block) noexcept;

    // The class of the class file "name.odf", loaded on a miss; null when it cannot be made.
    static GameObjectClass* Find(const char* name);
    // Where a geometry's skeleton and cycles are: our converted meshes carry none, and animpack
    // writes them into the ".anm" file of the mesh's stem. Other names are returned as they are.
    static std::string AnimationFileName(const char* geometry);

    virtual float GetPreSimulationTime() { return 0.0f; }
    virtual float GetCollisionDamageMultiplier() { return 0.0f; }
    virtual void Cleanup() {}
    virtual GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const;
    // A new object with one reference for the caller (the template itself, with one more
    // reference, under OBJECT_FLAG_ONLYONE).
    virtual GameObject* Build(const GameObjectDescriptor& desc) const;
    virtual GameObject* GetMesh() const { return mTemplate; }
    virtual const WeaponClass* GetWeaponClass(int) const { return nullptr; }
    virtual WeaponClass* GetWeaponClass(int) { return nullptr; }
    virtual const KedoObject* GetHardpoint(int) const { return nullptr; }
    virtual KedoObject* GetHardpoint(int) { return nullptr; }
    virtual void* GetCameraInfo() { return nullptr; }
    virtual float GetTargetPriority() const { return mTargetPriority; }
    virtual float GetLockRange(bool) const { return 0.0f; }
    virtual const void* GetLockVolume(bool) const { return nullptr; }
    virtual float GetZoomFactor() const { return 1.0f; }
    virtual float GetVelocForward() const { return 0.0f; }
    virtual float GetGravityScale() const { return 1.0f; }
    virtual float GetLifeSpan() const { return 1.0e30f; }
    virtual float GetHeightOffset() const { return 0.0f; }
    virtual void UpdateDamageState(KedoObject* object, float newFraction, float oldFraction) const;
    virtual KedoSurface* GetUnitIcon() { return nullptr; }
    virtual int GetSecondaryWeaponType() { return 0; }
    virtual int GetSpecialWeaponType() { return 0; }

    // Fills a destruction record from the file's destruction keys; size is the radius of the class's
    // collision shape. Nothing for a null record.
    static void LoadDestructionData(const KedoFile& file, DestructionData* data, float size);

    bool IsFromFile() const { return mFromFile; }
    const GameObjectClass* GetParent() const { return mParent; }
    int GetCategory() const { return mCategory; }
    unsigned int GetGeometryName() const { return mGeometryName; }
    float GetGeometryScale() const { return mGeometryScale; }
    float GetGeometryHeight() const { return mGeometryHeight; }
    // The scale meshes load at: -geometryHeight (a height to fit) when it is set, else the scale.
    float GetMeshScale() const { return mGeometryHeight != 0.0f ? -mGeometryHeight : mGeometryScale; }
    KedoEntity* GetMeshEntity() const { return mMeshEntity; }
    unsigned int GetCollisionName() const { return mCollisionName; }
    CollisionGeometry* GetCollisionGeometry() const { return mCollisionGeometry; }
    unsigned int GetObjectFlags() const { return mObjectFlags; }
    const KedoVector3& GetCollisionPos() const { return mCollisionPos; }
    const KedoVector4& GetCollisionSize() const { return mCollisionSize; }
    int GetCollisionGenerator() const { return mCollisionGenerator; }
    int GetCollisionRecipient() const { return mCollisionRecipient; }
    int GetApplyDynamics() const { return mApplyDynamics; }
    int GetMovablePhysics() const { return mMovablePhysics; }
    KedoAnimationCache& GetAnimations() { return mAnimations; }
    int GetEffectCount() const { return mEffectCount; }
    unsigned int GetEffectNode(int i) const { return mEffectNodes[i]; }
    ParticleEmitterDesc* GetEffectEmitter(int i) const { return mEffectEmitters[i]; }
    float GetEffectValueA(int i) const { return mEffectValuesA[i]; }
    float GetEffectValueB(int i) const { return mEffectValuesB[i]; }
    int GetFlareCount() const { return mFlareCount; }
    unsigned int GetFlareNode(int i) const { return mFlareNodes[i]; }
    const KedoColor& GetFlareColour(int i) const { return mFlareColours[i]; }
    float GetFlareSize(int i) const { return mFlareSizes[i]; }
    float GetFlareRange(int i) const { return mFlareRanges[i]; }
    float GetFarDistance() const { return mFarDistance; }
    float GetSpriteValue() const { return mSpriteValue; }
    KedoSpriteCache* GetSprite() const { return mSprite; }
    KedoEntity* GetLowDetailEntity() const { return mLowDetailEntity; }
    float GetLowDetailValue() const { return mLowDetailValue; }
    SoundClass* GetBaseSound() const { return mBaseSound; }
    int GetPointValue() const { return mPointValue; }
    const KedoVisList<DamageState*>& GetDamageStates() const { return mDamageStates; }

protected:
    // The geometry, far-model and damage-model keys.
    void LoadGeometry(const KedoFile& file);
    // Puts a kind's physics in place of the template's: it takes the old body's velocity and spin
    // and the class's collision switches. Takes over the caller's reference.
    void ReplaceTemplatePhysics(Physics* physics);
    // The skeleton stored beside the geometry, its effectors' link lengths scaled by the geometry
    // scale and bound to the template; null when the geometry has none. One reference for the caller.
    KedoSkeleton* LoadClassSkeleton() const;
    // What every unit and building carries: its status data, its copy of the destruction data and
    // the target points of its AI data ("hp_target_1", "hp_target_2", ... up to the first missing).
    static void EquipUnit(GameObject* object, const StatusDesc& status, const DestructionData* destruction);
    // The sound a quoted name under the "[Physics]" section's key names, held in place of the one
    // held so far; a missing key or an empty name keeps that one.
    static void ReadPhysicsSound(const KedoFile& file, const char* key, Sound*& sound);
    // Kinds set these in their label constructors. The switches are the class's "collisionGenerator",
    // "collisionRecipient", "applyDynamics" and "movablePhysics".
    void SetCategory(int category) { mCategory = category; }
    void SetBehaviourSwitches(int generator, int recipient, int applyDynamics, int movable) {
        mCollisionGenerator = generator;
        mCollisionRecipient = recipient;
        mApplyDynamics = applyDynamics;
        mMovablePhysics = movable;
    }
    void SetEffectsAtBuild(int on) { mEffectsAtBuild = on; }
    void SetObjectFlags(unsigned int flags) { mObjectFlags = flags; }
    // Puts a box of the template's dimensions, placed by the frame and named "sphere", in place of
    // the template's collision shape.
    void ReplaceTemplateShape(const KedoMatrix& frame);

private:
    void CopyFromParent(const GameObjectClass& parent);
    void ReadGenericKeys(const char* name, const KedoFile& file);
    void ReadEffects(const KedoFile& file);
    void ReadFlares(const KedoFile& file);
    void LoadAnimations(const KedoFile& file);
    void MakeTemplate();
    void LoadDamageStates(const KedoFile& file);

    bool mFromFile = false;
    const GameObjectClass* mParent = nullptr;
    int mCategory = 0;
    unsigned int mGeometryName = 0;
    float mGeometryScale = 1.0f;
    float mGeometryHeight = 0.0f;
    KedoEntity* mMeshEntity = nullptr;
    GameObject* mTemplate = nullptr;
    unsigned int mSpare = 0;
    KedoVisList<DamageState*> mDamageStates;
    unsigned int mCollisionName = 0;
    CollisionGeometry* mCollisionGeometry = nullptr;
    unsigned int mObjectFlags = OBJECT_FLAG_RCV_TERRAIN_LIGHT;
    float mTargetPriority = 1.0f;
    KedoVector3 mCollisionPos{0.0f, 0.0f, 0.0f};
    KedoVector4 mCollisionSize{0.0f, 0.0f, 0.0f, 0.0f};
    int mCollisionGenerator = 1;
    int mCollisionRecipient = 1;
    int mApplyDynamics = 1;
    int mMovablePhysics = 1;
    KedoAnimationCache mAnimations;
    int mEffectsAtBuild = 1;
    int mEffectCount = 0;
    unsigned int mEffectNodes[kMaxEffects] = {};
    ParticleEmitterDesc* mEffectEmitters[kMaxEffects] = {};
    float mEffectValuesA[kMaxEffects] = {};
    float mEffectValuesB[kMaxEffects] = {};
    int mFlareCount = 0;
    unsigned int mFlareNodes[kMaxFlares] = {};
    KedoColor mFlareColours[kMaxFlares] = {};
    float mFlareSizes[kMaxFlares] = {};
    float mFlareRanges[kMaxFlares] = {};
    float mFarDistance = -1.0f;
    float mSpriteValue = -1.0f;
    KedoSpriteCache* mSprite = nullptr;
    KedoEntity* mLowDetailEntity = nullptr;
    float mLowDetailValue = -1.0f;
    SoundClass* mBaseSound = nullptr;
    int mPointValue = 0;
};

// The prototype of plain game objects, label "gameobject".
extern GameObjectClass gGameObjectClass;
