// An emitter that moves itself along a closed looping path around a point or an object for a set
// time and then ends (pick-up and respawn swirls, zone markers). The path at parameter t:
//     x = centre.x + radius sin(a t), y = centre.y + height sin(b t), z = centre.z + radius cos(b t),
// and t is the time left, so it runs down to 0 as the effect plays.
#pragma once

#include "game/environment/particles/ParticleEmitterObject.h"

class SwirlEffect : public ParticleEmitterObject {
public:
    KEDO_TYPE(SwirlEffect, ParticleEmitterObject)

    SwirlEffect(ParticleEmitterDesc* desc, const KedoVector3& centre, float radius, float height, float a,
                float b, float duration);

    // A swirl around a world point; on the particle manager's list and in the scene, the caller
    // holding the construction reference. Null for a null description.
    static SwirlEffect* Create(ParticleEmitterDesc* desc, const KedoVector3& centre, float radius,
                               float height, float a, float b, float duration);
    // A swirl around an object, attached under it: sized to its collision box when it has one,
    // else of radius and height 5 around its origin.
    static SwirlEffect* Create(KedoObject* target, ParticleEmitterDesc* desc, float a, float b,
                               float duration);

    bool Update(float dt) override;

    float GetRadius() const { return mRadius; }
    float GetHeight() const { return mHeight; }
    const KedoVector3& GetCentre() const { return mCentre; }
    float GetTimeLeft() const { return mTimeLeft; }

private:
    // Moves the emitter to the path at t.
    void PlaceAt(float t);
    // First point, update list and scene.
    SwirlEffect* Start();

    float mHeight;
    float mRadius;
    float mFrequencyB;
    float mFrequencyA;
    float mTimeLeft;
    KedoVector3 mCentre;
};
