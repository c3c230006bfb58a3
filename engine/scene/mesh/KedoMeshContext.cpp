// The portable mesh context.
#include "engine/scene/mesh/KedoMeshContext.h"

#include "engine/core/KedoFile.h"
#include "engine/scene/cloth/KedoClothGeometry.h"
#include "engine/scene/cloth/KedoSkinGeometry.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"

void KedoMeshContext::OnFileLoaded(KedoObject* root) const {
    if (!root) return;
    // Held by value because the root's placement is rewritten before the dimensions are set back.
    const KedoVector4 dims = root->GetDimensions();
    // Must be taken before the placement is reset; afterwards the root's matrix is the identity
    // and the children would not move. With the root at y 2 and a child at y 3, the child ends at
    // 3 - 2 = 1.
    const KedoMatrix inverse = root->GetObjectMatrix().Inverse();
    root->SetRotation(KedoQuaternion());
    root->SetPosition(KedoVector3(0.0f, 0.0f, 0.0f));
    root->SetDimensions(dims);
    // The children keep their world placement: what the root's placement did now happens in them.
    for (KedoObject* child = root->GetChild(); child; child = child->GetSibling())
        child->SetObjectMatrix(child->GetObjectMatrix() * inverse);
}

KedoSurface* KedoMeshContext::GetSurface(const char*) const {
    return nullptr;
}

KedoMaterial* KedoMeshContext::GetMaterial(const char*, const char**, unsigned int) const {
    return nullptr;
}

KedoLight* KedoMeshContext::GetLight(const KedoLightDescriptor&) const {
    return nullptr;
}

KedoCamera* KedoMeshContext::GetCamera(float, float, float, float) const {
    return nullptr;
}

// The cap keeps the seek forward: 0xFFFFFFF0 turned straight into an int would be -16 and move
// back.
void KedoMeshContext::ParseUnknownBlock(KedoFile& file, unsigned int size) {
    // A size past what an int holds is past the end of any file.
    file.SeekCur(size > 0x7FFFFFFFu ? 0x7FFFFFFF : int(size));
}

KedoObject* KedoMeshContext::GetObject(const KedoObjectData&) const {
    return new (false) KedoObject();
}

// The caller owns one reference to the result in every case. The default branch hands out the
// source itself, so it adds that reference, and a null source gives null.
KedoGeometry* KedoMeshContext::GetGeometry(const KedoGeometryData& data) const {
    switch (data.type) {
    case KEDO_MODEL_SKIN:
        return new (false) KedoSkinGeometry(data);
    case KEDO_MODEL_CLOTH:
        return new (false) KedoClothGeometry(data);
    case KEDO_MODEL_CONSTRAINT:
        return new (false) KedoTransformContraintGeometry(data);
    default:
        if (data.source) data.source->AddRef();
        return data.source;
    }
}

KedoSegment* KedoMeshContext::GetSegment(const KedoSegmenData&) const {
    return nullptr;
}

// Reads nothing and leaves bytesLeft as it was.
void KedoMeshContext::ParseExtraBlocks(KedoFile&, int&, KedoObject*) {}
