// The Animated (movie-texture) material.
#include "engine/render/gc/gcAnimatedMaterial.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KedoCRC.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcVideo.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(gcAnimatedMaterial);

namespace {

// Modulate-clamp: texture times current in colour and alpha, clamped, linear, no mip-maps.
KedoSurfaceStage* ModulateClamp() {
    // The list is static because callers receive a bare pointer to it; the {0, 0} pair ends it.
    static KedoSurfaceStage list[] = {{24, 0}, {11, 0}, {13, 3}, {14, 3}, {1, 4},  {2, 2},  {3, 1},
                                      {4, 4},  {5, 2},  {6, 1},  {17, 2}, {16, 2}, {18, 0}, {0, 0}};
    return list;
}

constexpr const char* kMovieFolder = "Data/Interface/movies/";

} // namespace

gcAnimatedMaterial::~gcAnimatedMaterial() {
    // The movie is null if the material was never drawn or the setup failed, and then there is
    // nothing to close.
    if (mMovie) host::movie::Close(mMovie);
}

KedoUnknown* gcAnimatedMaterial::CreateClone(bool side) {
    // The copy takes the surfaces as they are now, so after a first draw it starts with the
    // writable texture. Since that texture bears the old name, the clone's own first draw finds
    // the same movie and replaces the texture again. Movie and failure flag are not copied.
    KedoMaterialDesc desc = {mNameCRC, mAttributes, kMaxStages, {}};
    for (int i = 0; i < kMaxStages; ++i) desc.surfaces[i] = mSurfaces[i];
    return new (side) gcAnimatedMaterial(desc);
}

bool gcAnimatedMaterial::MoviePath(const char* textureName, char* path, unsigned int capacity) {
    if (!textureName || !textureName[0]) return false;
    // The name's own extension is replaced; overwriting the path's last three characters, as a
    // fixed rule would, mangles names without a three-letter extension.
    std::size_t length = std::strlen(textureName);
    const char* slash = std::strrchr(textureName, '/');
    const char* dot = std::strrchr(textureName, '.');
    // A dot counts only after the last slash: "dir.d/clip" keeps its full length, while "a.b.tga"
    // is cut to "a.b".
    if (dot && (!slash || dot > slash)) length = std::size_t(dot - textureName);
    int n = std::snprintf(path, capacity, "%s%.*s.bik", kMovieFolder, int(length), textureName);
    // snprintf returns the length it needed, without the terminator, so a result equal to capacity
    // is already cut short. The folder and ".bik" take 26 characters, which leaves 997 for the
    // name in a 1,024-byte path.
    return n > 0 && unsigned(n) < capacity;
}

void gcAnimatedMaterial::SetupFrames() {
    // A borrowed pointer: its size and name must be read before AttachSurface below, which may
    // destroy it.
    KedoSurface* old = mSurfaces[0];
    const char* name = old ? InvertStrID(old->GetNameCRC()) : nullptr;
    char path[1024];
    if (!MoviePath(name, path, sizeof path)) {
        host::os::Report("movie texture: the material's texture has no usable name; showing it as it is\n");
        mFailed = true;
        return;
    }
    mMovie = host::movie::Open(path, 0);
    if (!mMovie) {
        host::os::Report("movie texture: cannot play '%s'; showing the texture as it is\n", path);
        // Stops SetupRenderState from coming back here, so the message appears once and not at
        // every draw.
        mFailed = true;
        return;
    }
    SURFACE_CONTEXT context;
    auto* surface = new (false)
        gcNativeSurface(old->GetWidth(), old->GetHeight(), &context, host::gx::TexFormat::RGB565, false);
    if (!surface || !surface->Lock(0)) {
        host::os::Report("movie texture: no memory for a %d x %d texture for '%s'\n", old->GetWidth(),
                         old->GetHeight(), path);
        if (surface) surface->Release();
        host::movie::Close(mMovie);
        // Cleared so that the destructor does not close the movie a second time.
        mMovie = nullptr;
        mFailed = true;
        return;
    }
    // Known by the old texture's name, so that a clone finds the same movie.
    surface->SetNameID(old->GetNameCRC());
    AttachSurface(surface, 0); // drops the old texture's reference
    surface->Release();        // the material holds the only reference
}

void gcAnimatedMaterial::SetupRenderState(gcCamera* camera) {
    // True just for the first draw, which sets no texture stage.
    if (!mMovie && !mFailed) {
        SetupFrames();
        return;
    }
    if (mMovie) {
        // Holds the draw back until the movie's next frame is due.
        while (host::movie::Wait(mMovie) != 0) {
        }
        host::movie::DoFrame(mMovie);
        KedoSurface* surface = mSurfaces[0];
        if (void* pixels = surface->Lock(0)) {
            // The row pitch is two bytes a texel: 128 for a texture 64 wide.
            host::movie::CopyToBuffer(mMovie, pixels, uint32_t(surface->GetWidth()) * 2,
                                      uint32_t(surface->GetHeight()), 0, 0, host::movie::kCopy565Texture);
            surface->Unlock(0);
        }
    }
    // Also reached after a failed setup, and then stage 0 shows the original texture.
    SetSurfaceStages(camera, ModulateClamp(), ModulateClamp());
    // Moves on only after the copy, so the second draw shows frame 1 and the third frame 2.
    if (mMovie) host::movie::NextFrame(mMovie);
}
