// A headless video device: every operation is harmless and draws nothing. It makes portable
// materials and lights, surfaces that know their size but hold no pixels, and segments that keep
// their vertex and index data, so that tests and tools can load and inspect meshes without a
// renderer.
#pragma once

#include "engine/core/KedoCache.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"

// The null device's material: the portable material as it is.
class NullMaterial : public KedoMaterial {
public:
    using KedoMaterial::KedoMaterial;
    // Same kind, flags, surfaces and values; stage arrays, matrices and state list shared, not owned.
    KedoUnknown* CreateClone(bool side) override;
};

class NullVideo : public KedoVideo {
public:
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 480;

    explicit NullVideo(void* handle = nullptr);

    void SetVideoMode(const KedoVideoMode& mode) override;
    const KedoVideoMode& GetVideoMode() override { return mMode; }
    KedoLight* CreateLight(const KedoLightDescriptor& desc) override;
    int GetAllLights(KedoLight**, int) override { return 0; }
    int GetEnabledLights(KedoLight**, int) override { return 0; }
    int GetActiveLights(KedoLight**, int) override { return 0; }
    void SetActiveLights(bool) override {}
    void SetActiveLights(const KedoSphere&) override {}
    // No camera kind exists yet: null.
    KedoCamera* CreateCamera(float nearPlane, float farPlane, float fov, float zoom) override;
    // Surfaces are shared by name; a name's first request makes it.
    KedoSurface* UseSurface(const char* name, const SURFACE_CONTEXT& context) override;
    KedoSurface* MakeSurface(int width, int height, const SURFACE_CONTEXT& context) override;
    KedoSegment* CreateSegment(const KedoSegmenData& data) override;
    KedoMaterial* CreateMaterial(const KedoMaterialDesc& desc) override;
    // No cache kinds exist yet: null.
    KedoParticleCache* CreateParticleCache(const char* texture, KedoRenderBlendMode mode) override;
    KedoSpriteCache* CreateSpriteCache(const char* texture, float width, float height) override;
    void CreateDefaultSurface(const char* name) override;
    void SetRenderStates(KedoRenderState*) override {}
    void Blit() override {}
    void ClearZBuffer() override {}
    void BlitFill(KedoColor) override {}

    const KedoBaseCache<KedoSurface>& GetSurfaceCache() const { return mSurfaces; }

private:
    KedoVideoMode mMode;
    KedoCache<KedoSurface, const SURFACE_CONTEXT> mSurfaces{"NullVideoSurfaces"};
};
