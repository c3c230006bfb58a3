// A springy whip antenna that takes a unit node's place: two damped springs tilt it against the
// unit's forward and sideways acceleration, and it draws itself as a bent, tapering streak.
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/objects/KedoObject.h"

class KedoParticleCache;

class Antenna : public KedoObject {
public:
    KEDO_TYPE(Antenna, KedoObject)
    const char* GetTypeName() const override { return "<Unknown>"; }

    static constexpr int kPoints = 18;

    // Named by the text of the name id, placed by the mount matrix (the replaced node's local
    // matrix) when one is given; its stiffness is drawn from the engine's generator.
    Antenna(unsigned int nameId, float length, const KedoMatrix* mount);
    ~Antenna() override;

    // One kinematics step: `acceleration` is the unit's, in world space; `world` its frame.
    void Update(float dt, const KedoVector3& acceleration, const KedoMatrix& world);
    void Render(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override;

    // The streak's points from the base matrix along a whip of that length bent by the two angles,
    // with the width of each.
    static void StreakPoints(const KedoMatrix& base, float a, float b, float length,
                             KedoVector3 (&points)[kPoints], float (&widths)[kPoints]);

    float GetLength() const { return mLength; }
    float GetTiltA() const { return mA; }
    float GetTiltB() const { return mB; }
    float GetStiffness() const { return mK; }
    void SetTilt(float a, float b) {
        mA = a;
        mB = b;
    }
    void SetStiffness(float k) { mK = k; }

private:
    float mA = 0.0f, mRateA = 0.0f;
    float mB = 0.0f, mRateB = 0.0f;
    float mLength;
    float mK;
    KedoParticleCache* mCache = nullptr; // counted
};
