// The collision shape a scene object may carry, as seen by the scene objects: the interface with the
// defaults of an empty shape. Coordinates are in the owner's own space. The sphere and polygon kinds
// derive from it.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoSphere.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoObject;

// A sector callback's answer: 0 ends the walk at once, any other value lets it go on.
using KedoIntersectStatus = int;
// One polygon: its vertex indices into a float array of vertices strideBytes apart.
using KedoSectorCallback = KedoIntersectStatus (*)(void* context, const int* indices, int indexCount,
                                                   const float* vertices, int strideBytes);

class KedoCollision : public KedoUnknown {
public:
    explicit KedoCollision(KedoObject* owner = nullptr) : mOwner(owner) {}

    using KedoUnknown::CreateClone;
    // A new bare shape with this shape's name for the new owner.
    virtual KedoCollision* CreateClone(KedoObject* owner, bool side) {
        KedoCollision* copy = new (side) KedoCollision(owner);
        if (copy) copy->mNameCRC = mNameCRC;
        return copy;
    }
    // The segment parameter of the first hit with its normal; 1.1 (normal untouched) for none.
    virtual float RayHit(const KedoVector3&, const KedoVector3&, KedoVector3&) const { return 1.1f; }
    virtual bool RayTest(const KedoVector3&, const KedoVector3&) const { return false; }
    virtual void ForAllSectors(const KedoVector3&, const KedoVector3&, KedoSectorCallback, void*) const {}
    // The bounding sphere, its centre in the owner's frame.
    virtual const KedoSphere& GetSphere() const { return identitySphere; }
    virtual void DebugRender(const KedoCamera*, const KedoMatrix&, KedoColor) const {}
    virtual void DebugRenderBsp(const KedoCamera*, const KedoMatrix&, KedoColor) const {}

    KedoObject* GetOwner() const { return mOwner; }
    void SetOwner(KedoObject* owner) { mOwner = owner; }

protected:
    KedoObject* mOwner; // not a counted reference
};
