// The console texture: a surface that owns its image memory in the graphics processor's tiled
// formats, with one texture object for its colour image and one for an optional separate alpha
// image. It loads ".gct" files (other extensions through the portable loaders), converts pixels
// written by the CPU into tiled form when unlocked, and counts texture memory. Surfaces are shared
// through a cache keyed by the name's stem.
#pragma once

#include <cstdint>

#include "engine/scene/surfaces/KedoSurface.h"
#include "host/gx/GX.h"

class KedoVideo;

class gcSurface : public KedoSurface {
    // The texture pager reads and writes the images, sizes and texture objects.
    friend class gcVTMSurface;

public:
    KEDO_TYPE(gcSurface, KedoSurface)

    static constexpr uint32_t kNoAlpha = 0xFFFFFFFFu;
    // Conversion flags of the surface context.
    static constexpr uint32_t kAllowMips = 0x2;
    static constexpr uint32_t kConvertI8 = 0x10;
    static constexpr uint32_t kConvertIA8 = 0x20;
    // Names are kept in a buffer of this size (at most 255 characters).
    static constexpr int kNameBuffer = 256;

    // A made surface, at least 4 x 4, to be filled with Lock, SetPixel and Unlock.
    gcSurface(int width, int height, const SURFACE_CONTEXT* context);
    // A file surface: loaded at once. A ".gct" file that is missing or broken gets a small
    // fallback texture and a message.
    gcSurface(const char* name, const SURFACE_CONTEXT* context);
    // A named surface without image.
    explicit gcSurface(const char* name);
    ~gcSurface() override;

    // The shared surface for a name, with a reference for the caller: the stem with ".gct" when
    // that file exists, else the name itself; null when neither names a file or the name does not
    // fit the name buffer.
    static gcSurface* GetSurface(const char* name, const SURFACE_CONTEXT* context);

    void* GetData() override { return mColorImage; }
    // The colour image, allocated as linear 4-byte pixels when absent. The argument is not used.
    void* Lock(unsigned int) override;
    // Tiles pixels written since the last Unlock (converting to I8 or IA8 when the context asks)
    // and makes the texture object usable.
    void Unlock(unsigned int) override;
    // Ignored with a message outside the surface or once the image is tiled.
    void SetPixel(int x, int y, KedoColor color) override;
    KedoColor GetPixel(int x, int y) const override;
    bool LoadBitmap() override;
    void CreateMipMaps() override {}

    // Filter codes (0 nearest, 1 linear, 5 linear between linear mip levels) and wrap codes
    // (0 clamp, 1 repeat, 2 mirror).
    void SetFilterMode(uint32_t minFilter, uint32_t magFilter);
    void SetWrapMode(uint32_t s, uint32_t t);

    // The texture objects the camera loads; null without the image.
    host::gx::TexObj* GetColorTexObj() { return mColorImage ? &mColorTexObj : nullptr; }
    host::gx::TexObj* GetAlphaTexObj() { return mAlphaImage ? &mAlphaTexObj : nullptr; }
    uint32_t GetColorFormat() const { return mColorFormat; }
    uint32_t GetAlphaFormat() const { return mAlphaFormat; }
    uint32_t GetWrapS() const { return mWrapS; }
    uint32_t GetWrapT() const { return mWrapT; }
    uint32_t GetMinFilter() const { return mMinFilter; }
    uint32_t GetMagFilter() const { return mMagFilter; }
    const uint8_t* GetAlphaImage() const { return mAlphaImage; }
    uint32_t GetSortId() const { return mSortId; }
    int32_t GetTextureBytes() const { return mTexBytes; }
    bool IsCached() const { return mCached; }
    uint32_t GetCacheKey() const { return mCacheKey; }
    // True when the surface stands in for a texture file that could not be loaded.
    bool IsFallback() const { return mFallback; }

    // Lets the console camera find the texture objects of the surfaces it binds (the video device
    // installs it once).
    static void InstallTexObjHook();

    static void ResetPeakTexMem();
    static inline int32_t sPeakTexMem = 0;
    // Running counter of surface sort ids.
    static inline uint32_t gSortId = 0;

    // Image bytes of a level chain in the file's rule: CMPR levels width x height / 2, at least 32;
    // other formats the console's buffer size with up to maxLevels levels.
    static uint32_t ImageBytes(uint32_t width, uint32_t height, uint32_t format, bool mipMapped,
                               uint8_t maxLevels);

protected:
    // Common settings of made and file surfaces.
    void InitDefaults(const SURFACE_CONTEXT* context);
    // Re-initialises the texture objects from the images, formats, wrap modes and mip flag.
    void InitTexObjs();
    // A small opaque checker pattern in place of an image that could not be loaded.
    void MakeFallback();
    // Frees both images and gives their bytes back to the count.
    void FreeImages();
    // Adds to the surface's and the global texture byte counts.
    void CountBytes(int32_t bytes);

    host::gx::TexObj mColorTexObj{};
    host::gx::TexObj mAlphaTexObj{};
    uint32_t mWrapS = 1;
    uint32_t mWrapT = 1;
    uint32_t mMinFilter = 1;
    uint32_t mMagFilter = 1;
    uint32_t mColorFormat = 6;
    uint32_t mAlphaFormat = kNoAlpha;
    uint8_t* mColorImage = nullptr;
    uint8_t* mAlphaImage = nullptr;
    uint32_t mColorBytes = 0;
    uint32_t mAlphaBytes = 0;
    uint32_t mModified = 0;
    uint32_t mConversion = 0;
    uint32_t mSortId = 0;
    int32_t mTexBytes = 0;
    uint32_t mCacheKey = 0;
    bool mCached = false;
    // The colour image holds linear 4-byte pixels (between Lock and Unlock of a made surface).
    bool mLinear = false;
    bool mFallback = false;
    // The texture pager's entry for a paged texture (null for a resident one).
    void* mVTEntry = nullptr;
};

// The sum of the texture bytes of all live surfaces.
int GetTotalTextureMemory();
// Bytes of 32-bit images loaded through the portable loaders (never decreased).
int GetTotal32BitTextureMemory();

// A 256 x 4 texture whose column x is grey level x, made once through the video device.
class GrayRampSurface {
public:
    // The ramp with a reference for the caller; null when the device makes no surface.
    static KedoSurface* GetSurface(KedoVideo* video);
    // Drops the one held reference (program end, tests).
    static void Release();
};
