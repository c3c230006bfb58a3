// A writable texture in a console texture format: the caller fills its image in the tiled layout
// of the format between Lock and Unlock (terrain maps, movie frames, shadow maps, screen copies).
#pragma once

#include <cstdint>

#include "engine/render/gc/gcSurface.h"
#include "host/gx/TexFormat.h"

class gcNativeSurface : public gcSurface {
public:
    KEDO_TYPE(gcNativeSurface, gcSurface)

    // Clamped in s and t. Sizes outside 1 to 1024 get no image.
    gcNativeSurface(int width, int height, const SURFACE_CONTEXT* context, host::gx::TexFormat format,
                    bool mipmapped);
    ~gcNativeSurface() override;

    // Stores the format and re-initialises the colour texture object. An image already allocated
    // is freed when its size no longer matches the format's.
    void SetFormat(host::gx::TexFormat format);
    // The texture this one stands in for: its name id, so the texture is still known by that name.
    void SetNameID(unsigned int nameCRC) { mNameCRC = nameCRC; }
    host::gx::TexFormat GetFormat() const { return host::gx::TexFormat(mColorFormat); }
    // The image, allocated at the format's size (all levels when mip-mapped) when absent.
    void* Lock(unsigned int) override;
    // Flushes the image and initialises the texture object: linear filtering over levels 0 to 10
    // when mip-mapped, else nearest.
    void Unlock(unsigned int) override;
    // Bytes of the image (0 before the first Lock).
    uint32_t GetImageBytes() const { return uint32_t(mTexBytes); }
    // The image's size for this surface's format and mip flag.
    uint32_t ImageSize() const;
};
