// The class of explosions (label "explosion"): a start sound, up to eight particle emitters of which
// one is started, an optional light, and how the explosion's radius, damage, push and shake change
// from their start to their end values over its life. The class also carries the values the
// ordnance that builds it reads (the scorch flag) and picks stock explosions by size.
#pragma once

#include "game/objects/model/GameObjectClass.h"

class Sound;
struct KedoLightDescriptor;

// A value that changes linearly over an explosion's life.
struct ExplosionRange {
    float start = 0.0f;
    float end = 0.0f;
};

// What an explosion class holds beyond the generic class, also what its physics copies.
struct ExplosionValues {
    float lifeSpan = 0.0f;
    ExplosionRange radius;
    ExplosionRange damageCenter;
    ExplosionRange damageEdge;
    ExplosionRange pushCenter;
    ExplosionRange pushEdge;
    ExplosionRange shakeCenter;
    ExplosionRange shakeEdge;
    float friendScale = 0.0f;
    float camShakeStrength = 1.0f;
    float camShakeTime = 0.0f;
    float camShakeFadeTime = 0.0f;
    float camShakeRadius = 10.0f;
    float blurTime = 0.0f;
    float blurRadius = -1.0f;
};

class ExplosionClass : public GameObjectClass {
public:
    KEDO_TYPE(ExplosionClass, GameObjectClass)

    // The scorch a shot ending in this explosion leaves: at least a fifth of the blast's mean radius
    // wide, unless the explosion's own file says it leaves no mark. Registered with the bullets at
    // start-up.
    static void ScorchOf(const GameObjectClass* explosion, float& size, int& scorch);

    static constexpr int kMaxEmitters = 8;

    explicit ExplosionClass(const char* label);
    ExplosionClass(const char* name, const ExplosionClass& parent, const KedoFile& file);
    ~ExplosionClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    // The stock class for an object of that size: "explosion5" up to 5, "explosion10" up to 10,
    // then 20 (to 25), 50, 100 and "explosion200" above 100; whatever the class loader finds for it.
    static GameObjectClass* GetDefaultExplosion(float size);
    // The stock name GetDefaultExplosion looks up.
    static const char* DefaultExplosionName(float size);

    Sound* GetStartSound() const { return mStartSound; }
    int GetEmitterCount() const { return mEmitterCount; }
    ParticleEmitterDesc* GetEmitter(int i) const {
        return i >= 0 && i < kMaxEmitters ? mEmitters[i] : nullptr;
    }
    // Null unless the class's own file named a light range or colour.
    const KedoLightDescriptor* GetLight() const { return mLight; }
    const ExplosionValues& GetValues() const { return mValues; }
    // 0 when the class's own file gives "noScorch" the value 1: shots ending in it leave no mark.
    int GetScorch() const { return mScorch; }

private:
    void ReadEmitters(const KedoFile& file);
    void ReadLight(const KedoFile& file);
    void ReadValues(const KedoFile& file);
    void MakeTemplateBody();

    Sound* mStartSound = nullptr;                      // one reference
    ParticleEmitterDesc* mEmitters[kMaxEmitters] = {}; // one reference each, packed from 0
    int mEmitterCount = 0;
    KedoLightDescriptor* mLight = nullptr; // owned
    ExplosionValues mValues;
    int mScorch = 1;
};

extern ExplosionClass gExplosion;
