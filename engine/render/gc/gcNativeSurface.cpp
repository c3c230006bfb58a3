// Writable textures in a console texture format.
#include "engine/render/gc/gcNativeSurface.h"

#include "engine/core/KedoAllocator.h"
#include "engine/render/gc/gcVTM.h"
#include "host/os/OS.h"

namespace gx = host::gx;

KEDO_TYPE_DEFINE(gcNativeSurface);

namespace {
constexpr int kMaxSize = 1024;
}

gcNativeSurface::gcNativeSurface(int width, int height, const SURFACE_CONTEXT* context, gx::TexFormat format,
                                 bool mipmapped)
    : gcSurface(width, height, context) {
    mWrapS = mWrapT = 0;
    mColorFormat = uint32_t(format);
    mMipMapped = mipmapped;
    mPixelFormat = KedoPixelFormat{};
}

gcNativeSurface::~gcNativeSurface() = default;

uint32_t gcNativeSurface::ImageSize() const {
    if (mWidth <= 0 || mHeight <= 0 || mWidth > kMaxSize || mHeight > kMaxSize) return 0;
    const uint32_t bytes = ImageBytes(uint32_t(mWidth), uint32_t(mHeight), mColorFormat, mMipMapped, 10);
    // The compressed rule counts half a byte per texel, which for narrow levels (16 x 4) is less
    // than the whole tiles the graphics processor reads.
    const uint32_t tiles = gx::GetTexBufferSize(uint16_t(mWidth), uint16_t(mHeight),
                                                gx::TexFormat(mColorFormat), mMipMapped, 10);
    return bytes > tiles ? bytes : tiles;
}

void gcNativeSurface::SetFormat(gx::TexFormat format) {
    mColorFormat = uint32_t(format);
    // An image sized for the old format would be read past its end in the new one.
    if (mColorImage && mColorBytes != ImageSize()) FreeImages();
    gx::InitTexObj(&mColorTexObj, mColorImage, uint16_t(mWidth), uint16_t(mHeight), format,
                   gx::TexWrapMode(mWrapS), gx::TexWrapMode(mWrapT), mMipMapped);
}

void* gcNativeSurface::Lock(unsigned int) {
    if (!mColorImage) {
        const uint32_t bytes = ImageSize();
        if (bytes == 0) {
            host::os::Report("gcNativeSurface: no image for a %d x %d texture of format %u\n", mWidth,
                             mHeight, unsigned(mColorFormat));
            return nullptr;
        }
        // The pager gives at least the image's size (its block when the texture is paged).
        int size = 0, other = 0, skip = 0;
        gcVTMAllocColor(size, other, skip, this);
        if (!mColorImage) return nullptr;
        mColorBytes = bytes;
        CountBytes(int32_t(bytes));
    }
    return mColorImage;
}

void gcNativeSurface::Unlock(unsigned int) {
    if (!mColorImage) return;
    host::os::DCFlushRange(mColorImage, mColorBytes);
    gx::InitTexObj(&mColorTexObj, mColorImage, uint16_t(mWidth), uint16_t(mHeight),
                   gx::TexFormat(mColorFormat), gx::TexWrapMode(mWrapS), gx::TexWrapMode(mWrapT), mMipMapped);
    if (mMipMapped)
        gx::InitTexObjLOD(&mColorTexObj, gx::LINEAR, gx::LINEAR, 0.0f, 10.0f, 0.0f, false, false,
                          gx::ANISO_1);
    else
        gx::InitTexObjLOD(&mColorTexObj, gx::NEAR, gx::NEAR, 0.0f, 0.0f, 0.0f, false, false, gx::ANISO_1);
    mModified = 0;
}
