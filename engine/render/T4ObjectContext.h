// The game's mesh context: what the portable context cannot make (segments, materials, surfaces,
// lights, cameras) it has the video device make, and it strips the geometry of hard-point nodes.
#pragma once

#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/surfaces/KedoSurface.h"

class T4ObjectContext : public KedoMeshContext {
public:
    // The device and camera are kept as they are now; neither is counted.
    T4ObjectContext(KedoVideo* video, KedoCamera* camera);

    KedoVideo* VideoManager() const override { return mVideo; }
    KedoCamera* MainCamera() const override { return mCamera; }
    // Nodes named "hp_..." (any case) mark hard points: they keep their place but draw nothing. Then
    // the tree is re-centred as the portable context does.
    void OnFileLoaded(KedoObject* root) const override;
    KedoSurface* GetSurface(const char* name) const override;
    // A material of the kind the attribute flags name, with the first four named surfaces.
    KedoMaterial* GetMaterial(const char* name, const char** surfaceNames, unsigned int flags) const override;
    KedoLight* GetLight(const KedoLightDescriptor& desc) const override;
    KedoCamera* GetCamera(float nearPlane, float farPlane, float fov, float zoom) const override;
    KedoSegment* GetSegment(const KedoSegmenData& data) const override;

    const SURFACE_CONTEXT& GetSurfaceContext() const { return mSurfaceContext; }

private:
    KedoVideo* mVideo;
    KedoCamera* mCamera;
    // Word 2 follows the last material request, so it is state of a const operation.
    mutable SURFACE_CONTEXT mSurfaceContext;
};
