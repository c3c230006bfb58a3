// The console material base: the camera drives every kind through Begin (once per run of items of
// one kind), SetupRenderState (per item), CleanupRenderState and End. (Stand-in: the protocol and
// the defaults only; the factory and the priority key are not here yet.)
#pragma once

#include "engine/scene/KedoMaterial.h"

class gcCamera;

class gcMaterial : public KedoMaterial {
public:
    KEDO_TYPE(gcMaterial, KedoMaterial)

    using KedoMaterial::KedoMaterial;

    virtual void Begin(gcCamera*) {}
    virtual void SetupRenderState(gcCamera* camera) { Begin(camera); }
    virtual void CleanupRenderState(gcCamera*) {}
    virtual void End(gcCamera*) {}
    virtual unsigned int GetSortId() { return 10; }
    virtual unsigned int GetMaterialID() { return 0; }
    // Attribute bits 2 and 3 mark see-through materials.
    virtual bool IsTransparent() { return (mAttributes & 0xC) != 0; }
};
