// One scorch mark: a small patch of the terrain's own grid (2 to 7 vertices each way), lifted half a
// metre above the ground, with its texture placement, its opacity and the seconds it has left.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class Decal : public KedoUnknown {
public:
    KEDO_TYPE(Decal, KedoUnknown)

    static constexpr int kMaxSide = 7;
    // Seconds over which a mark fades out at the end of its life.
    static constexpr float kFadeTime = 5.0f;
    // Metres the mark floats above the ground.
    static constexpr float kLift = 0.5f;

    Decal() = default;

    // The world terrain's height in steps of the grid vertex (x, z), centred grid coordinates; false
    // without a world terrain. The terrain lives above the effects and registers it.
    using HeightFunction = bool (*)(int x, int z, int& steps);
    static HeightFunction sTerrainHeight;

    // Lays the mark of that radius around the point on the world terrain; false (nothing usable)
    // without a terrain or when no vertex is within the radius of the point's height.
    bool Setup(const KedoVector3& position, float radius);
    // Ages the mark; false once its life has run out.
    bool Update(float step);

    // The count a mark adds to the batch: six per grid cell.
    int BatchCount() const { return 6 * (width - 1) * (height - 1); }
    // The opacity it is drawn with: its alpha, fading linearly over the last kFadeTime seconds.
    float DrawAlpha() const { return life > kFadeTime ? alpha : alpha * (life / kFadeTime); }

    int width = 0;
    int height = 0;
    float heights[kMaxSide * kMaxSide] = {};
    float cornerX = 0.0f;
    float cornerZ = 0.0f;
    float scorchOriginU = 0.0f;
    float scorchOriginV = 0.0f;
    float scorchStepU = 0.0f;
    float scorchStepV = 0.0f;
    float detailOffsetU = 0.0f;
    float detailOffsetV = 0.0f;
    float life = 0.0f;
    float alpha = 0.0f;
};
