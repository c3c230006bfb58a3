// The black smoke every dying unit of a mission shares: three emitter descriptions by the size of
// the remains, loaded after a mission loads and let go when it ends.
#pragma once

class ParticleEmitterDesc;

class DestructionDataGlobals {
public:
    static constexpr int kFeatureKey = 95483;
    enum { kSmall, kMedium, kBig, kSmokeKinds };

    static void Initialize();
    static void Release();

    static ParticleEmitterDesc* mSmokeDesc[kSmokeKinds];
};
