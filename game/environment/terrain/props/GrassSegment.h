// The segment a grass prop queues with the camera: drawn after the solid scene in the order its
// material gives, it draws its owner's shells.
#pragma once

#include "engine/scene/objects/KedoSegment.h"

class PropObjectGrass;

class GrassSegment : public KedoSegment {
public:
    explicit GrassSegment(PropObjectGrass* owner) : mOwner(owner) {}

    KedoMaterial* GetMaterial() const override;
    // The model's sphere placed at the prop.
    const KedoSphere& GetSphere() const override;
    void Render(KedoCamera* camera, const KedoRenderItem& item) override;

private:
    PropObjectGrass* mOwner;
};
