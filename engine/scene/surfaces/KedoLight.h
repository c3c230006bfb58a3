// The portable half of a light: a scene object made from a KedoLightDescriptor. The console light
// supplies the hardware behaviour; here every hardware operation does nothing.
#pragma once

#include <cstdint>

#include "engine/scene/objects/KedoObject.h"

class KedoVideo;

// Kinds of light.
enum KedoLightType : uint32_t {
    KEDO_LIGHT_SPOT = 0,
    KEDO_LIGHT_POINT = 1,
    KEDO_LIGHT_DIRECTIONAL = 2,
};

// 22 words.
struct KedoLightDescriptor {
    uint32_t type;
    // The mesh reader stores the range here; the console light takes it as a spot's cut-off angle.
    float range;
    float firstAngle;
    float secondAngle;
    float ambient[4];
    float color[4];
    float secondColor[4];
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
    uint32_t reserved;
    uint32_t spare[2];
};
static_assert(sizeof(KedoLightDescriptor) == 22 * 4);

class KedoLight : public KedoObject {
public:
    // A light named "light" with the object defaults, holding the descriptor's kind and words.
    explicit KedoLight(const KedoLightDescriptor& desc);

    // A portable light, also when this one is a driver's: the object copy with the same descriptor.
    KedoUnknown* CreateClone(bool side) override;
    // The object fix-up, then SetProperties, so that a copied light programs itself.
    void CloneFixUp(const KedoBaseNode& source) override;

    virtual void SetProperties() {}
    virtual void SetEnable(bool) {}
    virtual bool GetEnable() { return false; }
    virtual void SetActive(bool) {}
    virtual void SetActive(KedoVideo*, bool) {}
    virtual bool GetActive() { return false; }
    virtual uint32_t GetType() { return mDesc.type; }
    virtual KedoVector3 GetDirection() { return KedoVector3(0.0f, 0.0f, 0.0f); }

    const KedoLightDescriptor& GetDescriptor() const { return mDesc; }

protected:
    KedoLightDescriptor mDesc;
};
