// The portable half of a texture: a named object with a width, a height, a pixel format and pixel
// access. Its pixels come from a file through the surface loader registered for the file name's
// extension; the console surface supplies the real pixel storage.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoUnknown.h"
#include "engine/scene/surfaces/ResourceLoader.h"

// Request record handed with a surface name to the video device.
struct SURFACE_CONTEXT {
    uint32_t device = 0;     // a value of the video device's
    uint32_t conversion = 0; // conversion flags
    uint32_t alphaMode = 0;  // 2 opaque, 1 with any of attribute flags 4, 8 or 16
    uint32_t reserved = 0;
    uint8_t flag = 0;
    uint32_t spare[5] = {};
};

// Bits per pixel, then per channel (red, green, blue, alpha) its mask, the shift down to the mask's
// lowest bit and the bits it lacks of eight.
struct KedoPixelFormat {
    struct Channel {
        uint32_t mask;
        uint32_t shift; // 32 for an empty mask
        uint32_t lost;  // 8 for an empty mask; an 8-bit channel loses 0, a 5-bit one 3

        static Channel FromMask(uint32_t mask);
    };

    uint32_t bitsPerPixel;
    Channel red, green, blue, alpha;

    static KedoPixelFormat FromMasks(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a);
};
static_assert(sizeof(KedoPixelFormat) == 13 * 4);

class KedoSurface : public KedoUnknown {
public:
    KEDO_TYPE(KedoSurface, KedoUnknown)

    // A surface of the named file: its size comes from the loader of the name's extension. A name
    // without one, or whose extension has no loader, gives size 0 and a message. The context is for
    // derived kinds.
    KedoSurface(const char* name, const SURFACE_CONTEXT* context);
    // An unnamed blank surface of that size.
    KedoSurface(int width, int height, const SURFACE_CONTEXT* context);
    // A named surface without size or pixels.
    explicit KedoSurface(const char* name);
    KedoSurface(const KedoSurface&) = delete;
    KedoSurface& operator=(const KedoSurface&) = delete;

    // A surface keeps the name it was made with.
    void SetName(const char*) override {}
    virtual KedoPixelFormat GetPixelFormat() const { return mPixelFormat; }
    virtual void* GetData() { return nullptr; }
    virtual void* Lock(unsigned int) { return nullptr; }
    virtual void Unlock(unsigned int) {}
    virtual void SetPixel(int, int, KedoColor) {}
    virtual KedoColor GetPixel(int, int) const { return KedoColor(0, 0, 0, 0); }
    virtual bool LoadBitmap() { return true; }
    virtual void CreateMipMaps() {}

    // Loads the named file's pixels into data (rows pitch bytes apart) through the loader of the
    // name's extension, which sets width, height, pixel format and mip-mapping. False for a name
    // without an extension or with one that has no loader.
    bool LoadBitmap(void* data, int pitch);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    bool IsMipMapped() const { return mMipMapped; }

protected:
    void* mData = nullptr;
    uint32_t mReserved = 0;
    int mWidth = 0;
    int mHeight = 0;
    KedoPixelFormat mPixelFormat = {};
    bool mMipMapped = false;
};

// One row of the surface-loader table.
struct KedoSurfaceDriverLoader {
    const char* extension; // with its dot
    bool (*GetDimension)(const char* name, int& width, int& height);
    bool (*Load)(const char* name, unsigned char* data, int pitch, int& width, int& height,
                 KedoPixelFormat& format, bool& mipMapped);
};

namespace InternalSurface {

// The registry of surface loaders, made with the default table on first use.
ResourceLoader<KedoSurfaceDriverLoader>& SurfaceLoader();
// Engine start-up step: makes sure the engine is up, then makes the registry.
void Startup();

} // namespace InternalSurface
