// Scene objects: placement queries up and down the parent chain, rendering, scaling and copying.
#include "engine/scene/objects/KedoObject.h"

#include <cmath>

#include "engine/core/KedoAllocator.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/cloth/KedoSkinGeometry.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "engine/scene/objects/KedoTransform.h"

KEDO_TYPE_DEFINE(KedoObject);

constinit KedoAllocator* goAlloc = nullptr;

namespace {

constinit const KedoVector4 kNoDimensions(0.0f, 0.0f, 0.0f, 0.0f);

// The local queries collect this many nodes of a chain at a time.
constexpr int kMaxChain = 128;

// The side (simulation or visual) of the allocator that owns an object's storage.
bool SideOf(const KedoRef* object) {
    const KedoAllocator* allocator = KedoAllocator::mArray[object->GetAllocatorIndex()];
    return allocator && allocator->GetFlag();
}

// Carries a point (with rotateOnly, a direction) given in the root's frame down the chain into the
// frame of `node`: at each node from the root down, p = (p - position)*R^T. The chain is collected
// kMaxChain nodes at a time; a longer one is done in pieces, the upper piece first, so that no depth
// overruns the array.
KedoVector3 IntoFrame(const KedoObject* node, KedoVector3 p, bool rotateOnly) {
    // A root: the one step of the walk below.
    if (!node->GetParent()) {
        const KedoMatrix r = node->GetObjectMatrix();
        const KedoVector3 v = rotateOnly ? p : p - node->GetPosition();
        return r.UnrotateVector(KedoVector4(v, 1.0f));
    }
    const KedoObject* chain[kMaxChain];
    int count = 0;
    const KedoObject* above = node;
    for (; above && count < kMaxChain; above = above->GetParent()) chain[count++] = above;
    if (above) p = IntoFrame(above, p, rotateOnly);
    for (int i = count - 1; i >= 0; --i) {
        const KedoMatrix r = chain[i]->GetObjectMatrix();
        const KedoVector3 v = rotateOnly ? p : p - chain[i]->GetPosition();
        p = r.UnrotateVector(KedoVector4(v, 1.0f));
    }
    return p;
}

// v*R for the 3x3 part R of b, summed in the order of the full matrix product.
inline KedoVector3 Turn(const KedoVector3& v, const KedoMatrix& b) {
    return {v.x * b.right.x + v.y * b.up.x + v.z * b.front.x,
            v.x * b.right.y + v.y * b.up.y + v.z * b.front.y,
            v.x * b.right.z + v.y * b.up.z + v.z * b.front.z};
}

} // namespace

void InternalObject::Startup() {
    goAlloc = KedoAllocator::GetGenericAllocator();
}

void* KedoObject::operator new(std::size_t size, bool) noexcept {
    // Engine start-up sets the allocator. A program whose start-up has no objects step (one that
    // uses the scene library without the renderer, which registers the steps) gets what the step
    // would have given.
    if (!goAlloc) InternalObject::Startup();
    return AllocateFrom(goAlloc, size);
}

// Runs only when a constructor did not complete. Kept out of line: inlined into a new-expression of
// this file, the compiler would pair it with this class's operator new and warn that the block goes
// to KedoRef's operator delete, which is where it belongs (it finds the allocator that gave it).
[[gnu::noinline]] void KedoObject::operator delete(void* block, bool) noexcept {
    KedoRef::operator delete(block);
}

KedoObject::KedoObject(const char* name) : KedoNode<KedoObject>(name) {}

KedoObject::KedoObject(const KedoObject& source)
    : KedoNode<KedoObject>(source), mRotation(source.mRotation), mPosition(source.mPosition),
      mTurn(source.mTurn) {
    if (source.mGeometry) mGeometry = source.mGeometry->CreateClone(SideOf(source.mGeometry));
    if (source.mTransform) mTransform = source.mTransform->CreateClone(this, SideOf(this));
}

KedoObject::~KedoObject() {
    // Not AttachGeometry: the ancestors may be going too, and no answer of theirs is asked again.
    AttachObject(&mGeometry, nullptr);
    AttachTransform(nullptr);
}

KedoUnknown* KedoObject::CreateClone(bool side) {
    return new (side) KedoObject(*this);
}

void KedoObject::CloneFixUp(const KedoBaseNode& source) {
    const KedoObject& object = static_cast<const KedoObject&>(source);
    if (mGeometry) mGeometry->CloneFixUp(*this, object);
    if (mTransform && object.mTransform) mTransform->CloneFixUp(*object.mTransform);
    KedoNode<KedoObject>::CloneFixUp(source);
}

void KedoObject::Render(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const {
    if (mGeometry) mGeometry->Render(this, camera, world, flags);
}

void KedoObject::RenderAll(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const {
    const bool drawing = KedoVideo::Drawing();
    for (const KedoObject* child = GetChild(); child; child = child->GetSibling()) {
        if (!drawing && child->SubtreeOnlyDraws()) continue;
        KedoMatrix childWorld;
        KedoMatrixMultiply(childWorld, child->GetObjectMatrix(), world);
        child->RenderAll(camera, childWorld, flags);
    }
    if (drawing || !OnlyDraws()) Render(camera, world, flags);
}

bool KedoObject::OnlyDraws() const {
    // Exact types: a subclass may draw with effects of its own.
    const unsigned int type = GetTypeID();
    return (type == KedoObject::rtti || type == KedoEntity::rtti) && GeometryOnlyDraws();
}

bool KedoObject::GeometryOnlyDraws() const {
    if (!mGeometry) return true;
    const unsigned int kind = mGeometry->GetTypeID();
    return kind == KedoMeshGeometry::rtti || kind == KedoTransformContraintGeometry::rtti ||
           kind == KedoSkinGeometry::rtti;
}

bool KedoObject::WorkOutSubtreeOnlyDraws() const {
    bool only = OnlyDraws();
    for (const KedoObject* child = GetChild(); only && child; child = child->GetSibling())
        only = child->SubtreeOnlyDraws();
    mSubtreeDraws = only;
    mDrawsGeneration = sKindGeneration;
    mDrawsKnown = true;
    return only;
}

bool KedoObject::SubtreeOnlyDrawsForOthers() const {
    mDrawsForOthers = true;
    return SubtreeOnlyDraws();
}

void KedoObject::KindChanged() {
    ++sKindChanges;
    bool forOthers = false;
    bool kept = false;
    for (KedoObject* node = this; node; node = node->GetParent()) {
        node->mDrawsKnown = false;
        forOthers = forOthers || node->mDrawsForOthers;
        kept = kept || node->mAnswersKept;
    }
    if (kept) ++sKeptStamp;
    if (forOthers) AllKindsChanged();
}

void KedoObject::Scale(float s) {
    mPosition = mPosition * s;
    PlacementChanged();
    PositionMoved();
    const KedoVector4& d = GetDimensions();
    SetDimensions(KedoVector4(d.x * s, d.y * s, d.z * s, d.w * s));
    if (mGeometry) mGeometry->Scale(s);
    for (KedoObject* child = GetChild(); child; child = child->GetSibling()) child->Scale(s);
}

const KedoVector4& KedoObject::GetDimensions() const {
    return kNoDimensions;
}

KedoSphere KedoObject::GetVisTestSphere(const KedoObject* relativeTo) const {
    KedoSphere sphere;
    sphere = GetWorldMatrix(relativeTo);
    const KedoVector4& d = GetDimensions();
    sphere.size = KedoVector3(d.x, d.y, d.z);
    const float length = std::sqrt(DotProduct(sphere.size, sphere.size));
    sphere.radius = length > 0.0f ? length : 0.0f;
    return sphere;
}

KedoVector3 KedoObject::GetVisTestPos() const {
    return GetWorldPosition(nullptr);
}

// M = M*(object matrix of each ancestor) up the chain. Object matrices have the fourth column
// (0, 0, 0, 1), so the product is kept as three direction rows and a translation row: the terms of the
// full 4x4 product that multiply that column's zeros are left out, the others are summed in the same
// order, and the result is the full product's (up to the sign of a zero). The rows stay in registers;
// this is the hot step of the world queries.
KedoMatrix KedoObject::WalkWorldMatrix(const KedoObject* relativeTo) const {
    if (this == relativeTo) return identityMatrix;
    const KedoMatrix own = GetObjectMatrix();
    KedoVector3 x = own.right, y = own.up, z = own.front, t = own.position;
    for (const KedoObject* node = GetParent(); node && node != relativeTo; node = node->GetParent()) {
        const KedoMatrix b = node->GetObjectMatrix();
        x = Turn(x, b);
        y = Turn(y, b);
        z = Turn(z, b);
        t = Turn(t, b) + b.position;
    }
    return {KedoVector4(x, 0.0f), KedoVector4(y, 0.0f), KedoVector4(z, 0.0f), KedoVector4(t, 1.0f)};
}

KedoVector3 KedoObject::WalkWorldPosition(const KedoObject* relativeTo) const {
    if (this == relativeTo) return KedoVector3(0.0f, 0.0f, 0.0f);
    KedoVector3 p = mPosition;
    for (const KedoObject* node = GetParent(); node && node != relativeTo; node = node->GetParent())
        p = node->GetObjectMatrix().TransformVector(KedoVector4(p, 1.0f));
    return p;
}

KedoVector3 KedoObject::GetWorldPosition(const KedoVector3& point, const KedoObject* relativeTo) const {
    KedoVector3 p = point;
    for (const KedoObject* node = this; node && node != relativeTo; node = node->GetParent())
        p = node->GetObjectMatrix().TransformVector(KedoVector4(p, 1.0f));
    return p;
}

KedoVector3 KedoObject::WalkWorldDirection(const KedoVector3& dir, const KedoObject* relativeTo) const {
    KedoVector3 d = dir;
    for (const KedoObject* node = this; node && node != relativeTo; node = node->GetParent())
        d = node->GetObjectMatrix().RotateVector(KedoVector4(d, 0.0f));
    return d;
}

KedoVector3 KedoObject::GetWorldVelocity(const KedoVector3& point, const KedoObject* relativeTo) const {
    // A root (most objects asked): the walk's one pass, with nothing carried up. The walk itself is
    // apart, so that this pass does not pay for the registers and stack the walk needs.
    if (GetParent() || this == relativeTo) return WalkWorldVelocity(point, relativeTo);
    const KedoTransform* body = mTransform;
    if (!body) return GetObjectMatrix().RotateVector(KedoVector4(0.0f, 0.0f, 0.0f, 0.0f));
    const KedoVector3 omega = body->GetOmega();
    const KedoVector3 velocity = body->GetVelocity();
    const KedoVector3 spin = KedoVector3(0.0f, 0.0f, 0.0f) + CrossProduct(omega, point);
    const KedoVector3 turned = GetObjectMatrix().RotateVector(KedoVector4(spin, 0.0f));
    return turned + velocity;
}

[[gnu::noinline]] KedoVector3 KedoObject::WalkWorldVelocity(const KedoVector3& point,
                                                            const KedoObject* relativeTo) const {
    KedoVector3 v(0.0f, 0.0f, 0.0f);
    KedoVector3 p = point;
    for (const KedoObject* node = this; node && node != relativeTo;) {
        const KedoTransform* body = node->mTransform;
        // Both asked before anything else is worked out, so that little is held across the calls.
        KedoVector3 omega(0.0f, 0.0f, 0.0f), velocity(0.0f, 0.0f, 0.0f);
        if (body) {
            omega = body->GetOmega();
            velocity = body->GetVelocity();
        }
        const KedoMatrix m = node->GetObjectMatrix();
        // Spin about the node's own origin, in its own frame; then carried into the parent's frame,
        // where the node's linear velocity is given.
        if (body) v = v + CrossProduct(omega, p);
        v = m.RotateVector(KedoVector4(v, 0.0f));
        if (body) v = v + velocity;
        node = node->GetParent();
        // The point is carried up only for a node above that spins it.
        if (node && node != relativeTo) p = m.TransformVector(KedoVector4(p, 1.0f));
    }
    return v;
}

KedoVector3 KedoObject::GetCollisionWorldPosition() const {
    if (const KedoCollision* shape = GetCollision())
        return GetWorldPosition(shape->GetSphere().position, nullptr);
    return GetWorldPosition(nullptr);
}

KedoVector3 KedoObject::GetLocalPosition(const KedoVector3& point, const KedoObject* relativeTo) const {
    const KedoVector3 world = relativeTo ? relativeTo->GetWorldPosition(point, nullptr) : point;
    return IntoFrame(this, world, false);
}

KedoVector3 KedoObject::GetLocalDirection(const KedoVector3& dir, const KedoObject* relativeTo) const {
    const KedoVector3 world = relativeTo ? relativeTo->GetWorldDirection(dir, nullptr) : dir;
    return IntoFrame(this, world, true);
}

KedoMatrix KedoObject::GetLocalMatrix(const KedoMatrix& m, const KedoObject* relativeTo) const {
    KedoMatrix result = m;
    if (relativeTo) KedoMatrixMultiply(result, result, relativeTo->GetWorldMatrix(nullptr));
    KedoMatrixMultiply(result, result, GetWorldMatrix(nullptr).Inverse());
    return result;
}

void KedoObject::SetObjectMatrix(const KedoMatrix& m) {
    mRotation = KedoQuaternion(m);
    mTurn = TurnOf(mRotation);
    mPosition = m.position;
    PlacementChanged();
    PositionMoved();
}

void KedoObject::AttachGeometry(KedoGeometry* geometry) {
    AttachObject(&mGeometry, geometry);
    KindChanged();
}

void KedoObject::AttachTransform(KedoTransform* transform) {
    AttachObject(&mTransform, transform);
    if (transform && transform->IsCollidable() && KedoTransform::sBecameCollidable)
        KedoTransform::sBecameCollidable(this, transform);
}

KedoObject* KedoObject::Duplicate(bool side) {
    KedoObject* copy = static_cast<KedoObject*>(CreateClone(side));
    if (copy) copy->CloneFixUp(*this);
    return copy;
}

void KedoObject::AddMesh(KedoObject* source) {
    mRotation = source->mRotation;
    mTurn = source->mTurn;
    mPosition = source->mPosition;
    PlacementChanged();
    PositionMoved();
    SetDimensions(source->GetDimensions());
    const bool side = SideOf(this);
    for (KedoObject* child = source->GetChild(); child; child = child->GetSibling()) {
        KedoObject* clone = static_cast<KedoObject*>(child->CreateClone(side));
        if (!clone) continue;
        clone->Attach(this);
        clone->Release();
        clone->CloneFixUp(*child);
    }
}
