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
    // The colour as the draw path takes it, each channel 0 to 255.
    KedoColor GetColor() override;
    KedoColorValue GetColorValue() const {
        return {mData.colour[0], mData.colour[1], mData.colour[2], mData.colour[3]};
    }

    void SetColor(const KedoColorValue& color);
    void SetRadius(float radius) { mData.radius = radius; }
    void SetLength(float length) { mData.length = length; }
    float GetRadius() const { return mData.radius; }
    float GetLength() const { return mData.length; }

private:
    CapsuleData mData;
    mutable KedoVector4 mDimensions{0.0f, 0.0f, 0.0f, 0.0f};
};
