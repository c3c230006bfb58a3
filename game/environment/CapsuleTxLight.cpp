#include "game/environment/CapsuleTxLight.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

KEDO_TYPE_DEFINE(CapsuleTxLight);

CapsuleTxLight::CapsuleTxLight(KedoTxLightShape* shape, const CapsuleData& data) : KedoTxLight(shape) {
    mData.length = data.length;
    mData.radius = data.radius;
    for (int i = 0; i < 4; ++i) mData.colour[i] = data.colour[i];
}

void CapsuleTxLight::SetColor(const KedoColorValue& color) {
    mData.colour[0] = color.r;
    mData.colour[1] = color.g;
    mData.colour[2] = color.b;
    mData.colour[3] = color.a;
}

const KedoVector4& CapsuleTxLight::GetDimensions() const {
    const float width = 2.0f * mData.radius;
    mDimensions = KedoVector4(width, width, mData.length, 1.25f * std::max(width, mData.length));
    return mDimensions;
}

float CapsuleTxLight::GetDistance(const KedoSphere& sphere, KedoCamera*) {
    const float radius = sphere.radius;
    if (!(radius > 0.0f)) return FLT_MAX;
    const KedoVector4 local = GetWorldMatrix().Inverse().TransformVector(sphere.position);
    return std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z) - radius;
}

KedoVector3 CapsuleTxLight::GetScale() {
    const float across = 1.0f / (2.0f * mData.radius);
    return KedoVector3(across, across, 1.0f / mData.length);
}

KedoColor CapsuleTxLight::GetColor() {
    const auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return KedoColor(channel(mData.colour[0]), channel(mData.colour[1]), channel(mData.colour[2]),
                     channel(mData.colour[3]));
}
