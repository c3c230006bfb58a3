// A texture light shaped like a capsule along its own z axis: the light map is projected across the
// capsule's width (x and y) and the fall-off texture along its length.
#pragma once

#include "engine/render/KedoRenderItem.h"
#include "engine/render/KedoTxLight.h"
#include "game/environment/CapsuleData.h"

class CapsuleTxLight : public KedoTxLight {
public:
    KEDO_TYPE(CapsuleTxLight, KedoTxLight)

    CapsuleTxLight(KedoTxLightShape* shape, const CapsuleData& data);

    // Width 2 x radius across, the length along, and a bounding radius a quarter above the larger.
    const KedoVector4& GetDimensions() const override;
    // Distance of the sphere's surface from the light's origin, in the light's space; the largest
    // float for a sphere without size, which no light reaches.
    float GetDistance(const KedoSphere& sphere, KedoCamera* camera) override;
    // Light-space coordinates times the scale are texture coordinates.
    KedoVector3 GetScale() override;
    // The world matrix's translation, and the least stretch of its rows: the distance is measured
    // along those rows from there. None for a matrix far from a rotation.
    bool GetDistanceBound(KedoVector3& point, float& factor) override;
    // The colour as the draw path takes it, each channel 0 to 255.
    KedoColor GetColor() override;
    KedoColorValue GetColorValue() const {
        return {mData.colour[0], mData.colour[1], mData.colour[2], mData.colour[3]};
    }

    void SetColor(const KedoColorValue& color);
    void SetRadius(float radius);
    void SetLength(float length);
    float GetRadius() const { return mData.radius; }
    float GetLength() const { return mData.length; }

private:
    // The world matrix and its inverse, kept while the chain that places the light (the light and
    // its ancestors) is as long as it was and each link's rotation and position are bit for bit
    // what they were: the world matrix is made from those alone. GetDistance runs for every drawn
    // segment near the light, and rebuilding the matrix each time was most of the cost of drawing
    // a busy scene. Brings mWorld and mInverse up to date.
    void Place();

    struct Link {
        float placement[7]; // rotation x, y, z, w, then position x, y, z
    };
    // Chains deeper than this are measured afresh each time (lights hang on shots and effects,
    // one or two levels deep).
    static constexpr int kKeptLinks = 4;

    CapsuleData mData;
    mutable KedoVector4 mDimensions{0.0f, 0.0f, 0.0f, 0.0f};
    Link mChain[kKeptLinks] = {};
    int mChainLength = 0; // 0 while no inverse is kept
    KedoMatrix mWorld;
    KedoMatrix mInverse;
};
