// The Animated material kind: shows a movie on a mesh. The first draw replaces the first texture
// by a writable 5-6-5 texture of the same size and opens the movie named after that texture
// ("Data/Interface/movies/<texture name>.bik"); every later draw decodes the next movie frame
// into it. The movie stays open until the material is destroyed; a clone opens its own.
#pragma once

#include "engine/render/gc/gcMaterial.h"
#include "host/movie/Movie.h"

class gcAnimatedMaterial : public gcMaterial {
public:
    GC_MATERIAL_TYPE(gcAnimatedMaterial, gcMaterial, 15)

    static constexpr unsigned int kKey = 0x14778953;

    explicit gcAnimatedMaterial(const KedoMaterialDesc& desc) : gcMaterial(desc) {}
    ~gcAnimatedMaterial() override;

    KedoUnknown* CreateClone(bool side) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 10; }
    bool IsTransparent() override { return false; }

    // Opens the movie and installs the writable texture.
    void SetupFrames();

    host::movie::Movie* GetMovie() const { return mMovie; }
    // The movie path for a texture name: its extension (or the end of a name without one) becomes
    // ".bik". False for a missing or empty name, or one that does not fit the 1,024-byte path.
    static bool MoviePath(const char* textureName, char* path, unsigned int capacity);

private:
    host::movie::Movie* mMovie = nullptr;
    // The movie could not be opened: the material keeps its texture and stops trying.
    bool mFailed = false;
};
