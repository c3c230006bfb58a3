// The class every ordnance kind builds on (label "ordnance"): the explosion class built where a
// shot ends, its life span, its flight effect and light, and the impact sounds. Its template is a
// point-shaped body that flies through the physics world.
#pragma once

#include "game/objects/model/GameObjectClass.h"

class KedoTransform;
class Sound;
struct KedoLightDescriptor;

class OrdnanceClass : public GameObjectClass {
public:
    KEDO_TYPE(OrdnanceClass, GameObjectClass)

    static constexpr float kDefaultLightRange = 10.0f;

    explicit OrdnanceClass(const char* label);
    OrdnanceClass(const char* name, const OrdnanceClass& prototype, const KedoFile& file);
    ~OrdnanceClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    // The generic build, then a controller carried by the shot drives its input port.
    GameObject* Build(const GameObjectDescriptor& desc) const override;
    float GetLifeSpan() const override { return mLifeSpan; }
    float GetGravityScale() const override { return 0.0f; }

    GameObjectClass* GetExplosionClass() const { return mExplosionClass; }
    ParticleEmitterDesc* GetFlightEmitter() const { return mEmitter; }
    // Null unless the class's own file named a light range or colour.
    const KedoLightDescriptor* GetLight() const { return mLight; }
    Sound* GetHitTerrainSound() const { return mHitTerrainSound; }
    Sound* GetHitObjectSound() const { return mHitObjectSound; }

protected:
    // Replaces the template's behaviour; each kind attaches its own.
    void ReplaceTemplateBehaviour(KedoTransform* behaviour);

private:
    void ReadLight(const KedoFile& file);

    GameObjectClass* mExplosionClass = nullptr; // owned by the class loader
    float mLifeSpan = 3.4028235e38f;
    ParticleEmitterDesc* mEmitter = nullptr; // one reference
    KedoLightDescriptor* mLight = nullptr;   // owned
    Sound* mHitTerrainSound = nullptr;       // one reference
    Sound* mHitObjectSound = nullptr;        // one reference
};

extern OrdnanceClass gOrdnance;
