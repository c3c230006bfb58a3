// A writable texture of a given size and console texture format: its image memory is locked for
// writing and unlocked so the graphics stand-in sees the new texels. (Stand-in: memory and format
// only.)
#pragma once

#include <cstdint>

#include "engine/scene/KedoSurface.h"
#include "host/gx/TexFormat.h"

class gcNativeSurface : public KedoSurface {
public:
    KEDO_TYPE(gcNativeSurface, KedoSurface)

    gcNativeSurface(int width, int height, const SURFACE_CONTEXT* context, host::gx::TexFormat format,
                    bool mipmapped);
    ~gcNativeSurface() override;

    void SetFormat(host::gx::TexFormat format);
    // The texture this one stands in for: its name id, so the texture is still known by that name.
    void SetNameID(unsigned int nameCRC) { mNameCRC = nameCRC; }
    host::gx::TexFormat GetFormat() const { return mFormat; }
    void* GetData() override { return mImage; }
    // Level 0 only; null for other levels.
    void* Lock(unsigned int level) override;
    void Unlock(unsigned int level) override;
    uint32_t GetImageBytes() const { return mImageBytes; }

private:
    void Allocate();

    host::gx::TexFormat mFormat;
    uint8_t* mImage = nullptr;
    uint32_t mImageBytes = 0;
};
