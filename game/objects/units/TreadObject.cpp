#include "game/objects/units/TreadObject.h"

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"

#include <cmath>

KEDO_TYPE_DEFINE(TreadObject);

namespace {

// The scrolling stage: the texture through the object's matrix, modulated by the lit colour.
KedoSurfaceStage kTreadStages[] = {{24, 2}, {11, 0}, {13, 1}, {14, 1}, {2, 2},  {3, 1},  {1, 4},
                                   {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 2}, {0, 0}};
KedoRenderState kNoRenderStates[] = {{}};
// What a shared material shows once the tread whose matrix it held is gone.
KedoMatrix gIdentityTexture;

} // namespace

TreadObject::TreadObject(const KedoObject& node, int mode, float speed)
    : KedoObject(node), mMode(mode), mSpeed(speed) {
    while (KedoObject* child = GetChild()) child->Detach();
    const KedoObject* root = static_cast<const KedoObject*>(node.GetRoot());
    mSide = node.GetWorldPosition(root).x;

    KedoSegmentList* segments = GetGeometry() ? GetGeometry()->GetSegments() : nullptr;
    KedoSegment* first = segments && segments->GetFirst() ? segments->GetFirst()->GetValue() : nullptr;
    KedoVideo* video = KedoCamera::mVideo;
    if (!first || !video) return;
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("FlexibleMaterial", 0);
    KedoMaterial* replaced = first->GetMaterial();
    if (replaced && replaced->GetSurface(0)) {
        desc.surfaceCount = 1;
        desc.surfaces[0] = replaced->GetSurface(0);
    }
    KedoMaterial* material = video->CreateMaterial(desc);
    if (!material) return;
    material->AttachRenderStates(kNoRenderStates);
    material->AttachSurfaceStages(kTreadStages, 0);
    material->AttachSurfaceMatrix(&mTexture, 0);
    first->AttachMaterial(material);
    material->Release();
}

TreadObject::TreadObject(const TreadObject& other)
    : KedoObject(other), mMode(other.mMode), mSpeed(other.mSpeed), mTexture(other.mTexture),
      mSide(other.mSide), mScroll(other.mScroll) {}

TreadObject::~TreadObject() {
    // The geometry, and so its material, may be shared with other copies of the mesh: it must not
    // keep pointing at this object's matrix.
    KedoMaterial* material = FirstMaterial();
    if (material && material->GetSurfaceMatrix(0) == &mTexture)
        material->AttachSurfaceMatrix(&gIdentityTexture, 0);
}

KedoUnknown* TreadObject::CreateClone(bool side) {
    return new (side) TreadObject(*this);
}

KedoMaterial* TreadObject::FirstMaterial() const {
    KedoSegmentList* segments = GetGeometry() ? GetGeometry()->GetSegments() : nullptr;
    KedoSegment* first = segments && segments->GetFirst() ? segments->GetFirst()->GetValue() : nullptr;
    return first ? first->GetMaterial() : nullptr;
}

void TreadObject::Render(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const {
    if (KedoMaterial* material = FirstMaterial()) material->AttachSurfaceMatrix(&mTexture, 0);
    KedoObject::Render(camera, world, flags | 0x10);
}

void TreadObject::Advance(float dt, float groundSpeed) {
    // fmod keeps the sign: a tread running backwards scrolls backwards.
    mScroll = std::fmod(mScroll + dt * groundSpeed * mSpeed, 1.0f);
    switch (mMode) {
    case kRotate: {
        // A turn by 2 pi scroll about the texture's centre (0.5, 0.5).
        const float a = 2.0f * 3.14159265f * mScroll;
        const float c = std::cos(a), s = std::sin(a);
        mTexture.right = KedoVector4(c, s, 0.0f, 0.0f);
        mTexture.up = KedoVector4(-s, c, 0.0f, 0.0f);
        mTexture.position = KedoVector4(0.5f - 0.5f * (c - s), 0.5f - 0.5f * (s + c), 0.0f, 1.0f);
        break;
    }
    case kScrollU:
        mTexture.position.x = mScroll;
        break;
    case kScrollV:
        mTexture.position.y = mScroll;
        break;
    default:
        break;
    }
}
