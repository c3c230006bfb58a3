// The headless video device.
#include "engine/render/NullVideo.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/KedoTxLight.h"

#include "engine/render/NullSegment.h"
#include "engine/scene/surfaces/KedoLight.h"

// The copy is built through a descriptor for kind, attributes and surfaces. What a descriptor does
// not carry (colours, parameters, the reserved value, states, stages and matrices) is set on it
// afterwards, so a new field in the material needs a line here too.
KedoUnknown* NullMaterial::CreateClone(bool side) {
    // The count is kMaxStages, not the number in use, so empty slots are passed on as null and a
    // surface keeps its stage index.
    KedoMaterialDesc desc = {mNameCRC, mAttributes, kMaxStages, {}};
    for (int i = 0; i < kMaxStages; ++i) desc.surfaces[i] = mSurfaces[i];
    auto* copy = new (side) NullMaterial(desc);
    if (!copy) return nullptr;
    for (int i = 0; i < 4; ++i) copy->mColor[i] = mColor[i];
    for (int i = 0; i < 4; ++i) copy->mSecondColor[i] = mSecondColor[i];
    for (int i = 0; i < 5; ++i) copy->mParams[i] = mParams[i];
    copy->mReserved = mReserved;
    // From here on only pointers are handed over. Whoever made the state list, stage arrays and
    // matrices must keep them alive for as long as the copy uses them.
    copy->AttachRenderStates(mRenderStates);
    for (int i = 0; i < kMaxStages; ++i) {
        copy->AttachSurfaceStages(mStages[i], i);
        copy->AttachSurfaceMatrix(mMatrices[i], i);
    }
    return copy;
}

NullVideo::NullVideo(void* handle) : KedoVideo(handle) {
    mMode.width = kDefaultWidth;
    mMode.height = kDefaultHeight;
    // A virtual call made back into the device from here reaches NullVideo's own methods, even
    // when a subclass is being built, and finds the default size already set.
    KedoTxLight::InitTxLights(this);
}

// Starting from a fresh mode drops whatever else the request holds: 320 x 240 with reserved[0] = 5
// is stored with reserved[0] = 0.
void NullVideo::SetVideoMode(const KedoVideoMode& mode) {
    mMode = KedoVideoMode{};
    mMode.width = mode.width;
    mMode.height = mode.height;
}

KedoLight* NullVideo::CreateLight(const KedoLightDescriptor& desc) {
    return new (false) KedoLight(desc);
}

KedoSurface* NullVideo::UseSurface(const char* name, const SURFACE_CONTEXT& context) {
    return name ? mSurfaces.UseItem(name, &context) : nullptr;
}

// Bypasses the name cache, so two calls with the same size give two separate surfaces, each owned
// by its caller.
KedoSurface* NullVideo::MakeSurface(int width, int height, const SURFACE_CONTEXT& context) {
    return new (false) KedoSurface(width, height, &context);
}

KedoSegment* NullVideo::CreateSegment(const KedoSegmenData& data) {
    return new (false) NullSegment(data);
}

KedoMaterial* NullVideo::CreateMaterial(const KedoMaterialDesc& desc) {
    return new (false) NullMaterial(desc);
}

void NullVideo::CreateDefaultSurface(const char* name) {
    SURFACE_CONTEXT context;
    context.flag = 1;
    // UseSurface hands out a reference; giving it back at once leaves the surface held by the
    // cache alone, ready for a later request by name.
    if (KedoSurface* surface = UseSurface(name, context)) surface->Release();
}

// The size is read from the mode at this moment, so SetVideoMode has to come first for a camera to
// get the new one.
KedoCamera* NullVideo::CreateCamera(float nearPlane, float farPlane, float fov, float zoom) {
    return new (false) KedoCamera(mMode.width, mMode.height, nearPlane, farPlane, fov, zoom);
}

KedoParticleCache* NullVideo::CreateParticleCache(const char* texture, KedoRenderBlendMode mode) {
    return new (false) KedoParticleCache(this, texture, mode);
}

KedoSpriteCache* NullVideo::CreateSpriteCache(const char* texture, float width, float height) {
    return new (false) KedoSpriteCache(this, texture, width, height);
}
