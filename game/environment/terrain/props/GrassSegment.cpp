/*
 * Answers for a grass prop's segment through its owner's current model and falls back when there
 * is none.
 */
#include "game/environment/terrain/props/GrassSegment.h"

#include "game/environment/terrain/props/PropModelGrass.h"
#include "game/environment/terrain/props/PropObjectGrass.h"

KedoMaterial* GrassSegment::GetMaterial() const {
    const PropModelGrass* model = mOwner->GetModel();
    return model ? model->mMaterial : nullptr;
}

const KedoSphere& GrassSegment::GetSphere() const {
    PropModelGrass* model = mOwner->GetModel();
    if (!model) return KedoSegment::GetSphere();
    // The model's own sphere is overwritten, so the returned reference holds this position only
    // until the next such write.
    model->mSphere.position = KedoVector4(mOwner->GetPos(), 1.0f);
    return model->mSphere;
}

void GrassSegment::Render(KedoCamera* camera, const KedoRenderItem&) {
    mOwner->DrawShells(camera);
}
