// The game's mesh context.
#include "engine/render/T4ObjectContext.h"

#include "engine/core/KedoCRC.h"
#include "engine/render/CreateMaterial.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoObject.h"

namespace {

// The checks run left to right and stop at the first mismatch, so a short name is never read
// beyond its terminator: for "hp" the third test meets the closing zero and fails. A null name, as
// for a CRC with no known string, gives false.
bool IsHardPoint(const char* name) {
    return name && (name[0] == 'h' || name[0] == 'H') && (name[1] == 'p' || name[1] == 'P') && name[2] == '_';
}

} // namespace

T4ObjectContext::T4ObjectContext(KedoVideo* video, KedoCamera* camera) : mVideo(video), mCamera(camera) {
    mSurfaceContext.conversion = 3; // mip maps allowed
    mSurfaceContext.flag = 1;
}

void T4ObjectContext::OnFileLoaded(KedoObject* root) const {
    if (!root) return;
    // The root is handled as the last node: once node equals root the step yields null, which
    // keeps the walk from going on past this tree.
    for (KedoBaseNode* node = root->GetFirst(); node; node = node == root ? nullptr : node->GetNext()) {
        KedoObject* object = static_cast<KedoObject*>(node);
        if (IsHardPoint(InvertCRC(object->GetNameCRC()))) object->AttachGeometry(nullptr);
    }
    // The base class gets the tree after the stripping, so its own work sees hard points without
    // geometry.
    KedoMeshContext::OnFileLoaded(root);
}

KedoSurface* T4ObjectContext::GetSurface(const char* name) const {
    return mVideo ? mVideo->UseSurface(name, mSurfaceContext) : nullptr;
}

KedoMaterial* T4ObjectContext::GetMaterial(const char* name, const char** surfaceNames,
                                           unsigned int flags) const {
    // This must come before the GetSurface calls below, which pass mSurfaceContext to the device.
    // Flags 0x8 give 1, flags 0x100 give 2, and the value stays for later direct GetSurface calls.
    mSurfaceContext.alphaMode = (flags & (0x4 | 0x8 | 0x10)) ? 1 : 2;
    KedoSurface* surfaces[4] = {};
    for (int i = 0; i < 4; ++i)
        if (surfaceNames && surfaceNames[i] && surfaceNames[i][0]) surfaces[i] = GetSurface(surfaceNames[i]);
    KedoMaterial* material =
        CreateMaterial(name, surfaces[0], surfaces[1], surfaces[2], surfaces[3], AttribData(flags));
    // Drops the references taken by GetSurface; the material keeps its own, so each surface lives
    // exactly as long as its users.
    for (KedoSurface* surface : surfaces)
        if (surface) surface->Release();
    return material;
}

KedoLight* T4ObjectContext::GetLight(const KedoLightDescriptor& desc) const {
    return mVideo ? mVideo->CreateLight(desc) : nullptr;
}

KedoCamera* T4ObjectContext::GetCamera(float nearPlane, float farPlane, float fov, float zoom) const {
    return mVideo ? mVideo->CreateCamera(nearPlane, farPlane, fov, zoom) : nullptr;
}

KedoSegment* T4ObjectContext::GetSegment(const KedoSegmenData& data) const {
    return mVideo ? mVideo->CreateSegment(data) : nullptr;
}
