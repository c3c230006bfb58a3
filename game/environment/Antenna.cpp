#include "game/environment/Antenna.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"

KEDO_TYPE_DEFINE(Antenna);

Antenna::Antenna(unsigned int nameId, float length, const KedoMatrix* mount) : mLength(length) {
    if (const char* name = InvertCRC(nameId))
        SetName(name);
    else
        mNameCRC = nameId;
    if (mount) SetObjectMatrix(*mount);
    mK = 50.0f + 20.0f * KedoRandFloat();
    if (KedoCamera::mVideo)
        mCache = KedoParticleCache::GetCache(KedoCamera::mVideo, "YOV_tank_antenna.tga", KEDO_BLEND_ALPHA);
}

Antenna::~Antenna() {
    if (mCache) mCache->Release();
}

void Antenna::Update(float dt, const KedoVector3& acceleration, const KedoMatrix& world) {
    const float f = DotProduct(acceleration, world.front);
    const float accelA = -0.1f * f - mK * mA - 3.5f * mRateA;
    mRateA += dt * accelA;
    mA += dt * mRateA;
    const float s = DotProduct(acceleration, world.right);
    const float accelB = 0.1f * s - mK * mB - 3.5f * mRateB;
    mRateB += dt * accelB;
    mB += dt * mRateB;
}

void Antenna::StreakPoints(const KedoMatrix& base, float a, float b, float length,
                           KedoVector3 (&points)[kPoints], float (&widths)[kPoints]) {
    // The whip is cut into one division more than the segments drawn: the 17 segments bend by 17/18
    // of twice each angle and reach 17/18 of the length, while the taper runs over the 17.
    const int steps = kPoints - 1;
    const float divisions = float(kPoints);
    KedoMatrix segment =
        PitchYawRollMatrix(2.0f * a / divisions, 0.0f, 2.0f * b / divisions, KedoVector3(0.0f, 0.0f, 0.0f));
    // The move along the local up axis comes after the turn.
    const KedoVector4 up = segment.up;
    segment.position = KedoVector4(KedoVector3(up) * (length / divisions), 1.0f);
    KedoMatrix m = base;
    points[0] = base.position;
    widths[0] = 0.03f;
    for (int i = 1; i < kPoints; ++i) {
        m = segment * m;
        points[i] = m.position;
        widths[i] = 0.03f * (1.0f - 0.7f * float(i) / float(steps));
    }
}

void Antenna::Render(KedoCamera* camera, const KedoMatrix& world, unsigned int) const {
    if (!camera || !mCache) return;
    KedoVector3 points[kPoints];
    float widths[kPoints];
    // The scene hands over this node's own world matrix: its mount times its parent's.
    StreakPoints(world, mA, mB, mLength, points, widths);
    const KedoColor white(255, 255, 255, 255);
    mCache->AddStreakHead(camera, points[0], white, widths[0], 0.0f);
    for (int i = 1; i < kPoints; ++i)
        mCache->AddStreakTail(camera, points[i], white, widths[i], float(i) / float(kPoints - 1));
}
