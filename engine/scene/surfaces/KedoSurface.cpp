// Portable surfaces and the registry of surface loaders.
#include "engine/scene/surfaces/KedoSurface.h"

#include <bit>

#include "engine/core/KedoStartup.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoSurface);

KedoPixelFormat::Channel KedoPixelFormat::Channel::FromMask(uint32_t mask) {
    Channel c;
    c.mask = mask;
    c.shift = mask ? uint32_t(std::countr_zero(mask)) : 32;
    // Bits above the channel's highest bit, counted within a byte.
    c.lost = 8 - uint32_t(std::bit_width(mask ? (mask >> c.shift) & 0xFF : 0));
    return c;
}

KedoPixelFormat KedoPixelFormat::FromMasks(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return {bits, Channel::FromMask(r), Channel::FromMask(g), Channel::FromMask(b), Channel::FromMask(a)};
}

KedoSurface::KedoSurface(const char* name, const SURFACE_CONTEXT*) {
    KedoStartup::InitEngine();
    KedoUnknown::SetName(name);
    // Such a surface cannot be loaded: it gets size 0 and says why, rather than being left undefined.
    if (!InternalResourceLoader::FindExtension(name)) {
        host::os::Report("KedoSurface: \"%s\" has no extension\n", name ? name : "");
        return;
    }
    const KedoSurfaceDriverLoader* loader = InternalSurface::SurfaceLoader().FindLoaderFor(name);
    if (!loader) {
        host::os::Report("KedoSurface: no loader for the extension of \"%s\"\n", name);
        return;
    }
    loader->GetDimension(name, mWidth, mHeight);
}

KedoSurface::KedoSurface(int width, int height, const SURFACE_CONTEXT*) : mWidth(width), mHeight(height) {
    KedoStartup::InitEngine();
}

KedoSurface::KedoSurface(const char* name) {
    KedoStartup::InitEngine();
    KedoUnknown::SetName(name);
}

bool KedoSurface::LoadBitmap(void* data, int pitch) {
    KedoStartup::InitEngine();
    const char* name = InvertStrID(mNameCRC);
    const KedoSurfaceDriverLoader* loader = InternalSurface::SurfaceLoader().FindLoaderFor(name);
    if (!loader) return false;
    return loader->Load(name, static_cast<unsigned char*>(data), pitch, mWidth, mHeight, mPixelFormat,
                        mMipMapped);
}

namespace InternalSurface {

// Starts empty: the renderer registers the texture formats it reads when the engine starts.
ResourceLoader<KedoSurfaceDriverLoader>& SurfaceLoader() {
    static ResourceLoader<KedoSurfaceDriverLoader> registry;
    return registry;
}

void Startup() {
    KedoStartup::InitEngine();
    SurfaceLoader();
}

} // namespace InternalSurface
