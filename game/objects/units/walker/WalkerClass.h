// The class of every legged unit, labels "walker" and "Rv_Walker": the craft class plus the walker
// tuning, the footfall sound, the leg and foot effectors that find the ground, and the named
// animations the walker mixes on its channels. It gives its template a WalkerPhysics.
#pragma once

#include "game/objects/units/CraftClass.h"

class KedoAnimation;
class Sound;

class WalkerClass : public CraftClass {
public:
    KEDO_TYPE(WalkerClass, CraftClass)

    static constexpr int kMaxLegs = 8;

    // The animations, in the order the physics keeps them.
    enum Anim {
        kBasePose,
        kStand,
        kSpawn,
        kReady,
        kIdle1,
        kIdle2,
        kWalk,
        kJog,
        kRun,
        kBack,
        kSideL,
        kSideR,
        kTurnL,
        kTurnR,
        kHitL,
        kHitR,
        kHitB,
        kHitF,
        kLand,
        kAnimCount
    };
    // The "[Animations]" key of each animation, in the order they are read.
    static const char* const kAnimKeys[kAnimCount];

    // The prototype of a kind: category 2, the walker defaults, no sound, no effectors.
    explicit WalkerClass(const char* label);
    WalkerClass(const char* name, const WalkerClass& parent, const KedoFile& file);
    ~WalkerClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    float GetVelocForward() const override { return velocForward; }

    // Borrowed from the class's animation cache; null when the class does not load it.
    KedoAnimation* anims[kAnimCount] = {};
    float gravityScale = 1.0f;
    float accelSpring = 15.0f;
    float accelDamp = 5.0f;
    float velocForward = 0.0f;
    float velocReverse = 0.0f;
    float velocStrafe = 0.0f;
    float accelThrust = 30.0f;
    float accelDrag = 10.0f;
    // Read and inherited; nothing moves by it.
    float flattenTrack = 5.0f;
    float alphaTrack = 25.0f;
    float alphaDamp = 10.0f;
    float omegaSpin = 1.7f;
    float omegaTurn = 1.7f;
    float alphaSteer = 7.0f;
    int fixedRate = 0;
    Sound* stepSound = nullptr; // one reference
    float stepSoundRangeOverride = -1.0f;
    float stepSoundVolumeOverride = -1.0f;
    // Name CRCs of the end effectors of legs 1 to 8 and of their feet; 0 for none.
    unsigned int legEffectors[kMaxLegs] = {};
    unsigned int footEffectors[kMaxLegs] = {};

private:
    void CopyWalkerFromParent(const WalkerClass& parent);
    void ReadStepSound(const KedoFile& file);
    void ReadAnimations(const KedoFile& file);
};

extern WalkerClass gWalkerClass;
extern WalkerClass gRv_WalkerClass;
