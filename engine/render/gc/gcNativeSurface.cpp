// Writable textures: image memory sized as the console sizes a texture of that format.
#include "engine/render/gc/gcNativeSurface.h"

#include "host/os/OS.h"

KEDO_TYPE_DEFINE(gcNativeSurface);

gcNativeSurface::gcNativeSurface(int width, int height, const SURFACE_CONTEXT* context,
                                 host::gx::TexFormat format, bool mipmapped)
    : KedoSurface(width, height, context), mFormat(format) {
    mMipMapped = mipmapped;
    Allocate();
}

gcNativeSurface::~gcNativeSurface() {
    delete[] mImage;
}

void gcNativeSurface::Allocate() {
    delete[] mImage;
    mImage = nullptr;
    mImageBytes = 0;
    if (mWidth <= 0 || mHeight <= 0 || mWidth > 1024 || mHeight > 1024) return;
    mImageBytes = host::gx::TexBufferSize(uint16_t(mWidth), uint16_t(mHeight), mFormat, mMipMapped, 10);
    mImage = new uint8_t[mImageBytes]();
}

void gcNativeSurface::SetFormat(host::gx::TexFormat format) {
    mFormat = format;
    Allocate();
}

void* gcNativeSurface::Lock(unsigned int level) {
    return level == 0 ? mImage : nullptr;
}

void gcNativeSurface::Unlock(unsigned int level) {
    if (level == 0 && mImage) host::os::DCStoreRange(mImage, mImageBytes);
}
