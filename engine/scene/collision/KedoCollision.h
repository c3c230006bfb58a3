// The collision shape a scene object may carry, asked by the physics world, the weapons and the AI:
// does a segment meet it, where first and with which normal, and which of its polygons lie in a box.
// KedoCollision is the interface with the answers of an empty shape; KedoSphereCollision is an
// oriented box with its bounding sphere; KedoPolyCollision answers from a polygon soup and keeps its
// sphere for GetSphere. Coordinates are in the owner's own space. The game's object classes make the
// shapes and set their owner, name and sphere.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoSphere.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/collision/KedoPolySoup.h"

class KedoCamera;
class KedoObject;

class KedoCollision : public KedoUnknown {
public:
    KEDO_TYPE(KedoCollision, KedoUnknown)

    explicit KedoCollision(KedoObject* owner = nullptr) : mOwner(owner) {}

    using KedoUnknown::CreateClone;
    // A copy for a new owner, with this shape's name, on the side `side` chooses.
    virtual KedoCollision* CreateClone(KedoObject* owner, bool side);
    // The segment parameter of the first hit (0 at p0, 1 at p1) with its normal; 1.1, normal
    // untouched, for none.
    virtual float RayHit(const KedoVector3&, const KedoVector3&, KedoVector3&) const { return 1.1f; }
    virtual bool RayTest(const KedoVector3&, const KedoVector3&) const { return false; }
    // Hands each polygon in the box to the callback until it answers 0.
    virtual void ForAllSectors(const KedoVector3&, const KedoVector3&, KedoSectorCallback, void*) const {}
    // The bounding sphere, its centre in the owner's frame.
    virtual const KedoSphere& GetSphere() const { return identitySphere; }
    // The box of GetSphere() placed by matrix (a bare shape's is a point); the polygon kind draws
    // its soup's outlines instead.
    virtual void DebugRender(const KedoCamera* camera, const KedoMatrix& matrix, KedoColor colour) const;
    virtual void DebugRenderBsp(const KedoCamera*, const KedoMatrix&, KedoColor) const {}

    KedoObject* GetOwner() const { return mOwner; }
    void SetOwner(KedoObject* owner) { mOwner = owner; }

protected:
    KedoObject* mOwner; // not a counted reference
};

class KedoSphereCollision : public KedoCollision {
public:
    KEDO_TYPE(KedoSphereCollision, KedoCollision)

    explicit KedoSphereCollision(KedoObject* owner = nullptr) : KedoCollision(owner) {}

    using KedoCollision::CreateClone;
    KedoCollision* CreateClone(KedoObject* owner, bool side) override;
    // Where the line from p0 towards p1 enters the box, with the entry face's normal in the box's
    // axes; not limited to 1, callers compare with their own bound.
    float RayHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const override;
    bool RayTest(const KedoVector3& p0, const KedoVector3& p1) const override;
    const KedoSphere& GetSphere() const override { return mSphere; }

    void SetSphere(const KedoSphere& sphere) { mSphere = sphere; }

protected:
    KedoSphere mSphere;
};

class KedoPolyCollision : public KedoSphereCollision {
public:
    KEDO_TYPE(KedoPolyCollision, KedoSphereCollision)

    explicit KedoPolyCollision(KedoObject* owner = nullptr) : KedoSphereCollision(owner) {}
    // Lets go of the soup, which lives on while other shapes share it.
    ~KedoPolyCollision() override;

    using KedoSphereCollision::CreateClone;
    // Copies the sphere and shares the soup.
    KedoCollision* CreateClone(KedoObject* owner, bool side) override;
    // The soup's nearest hit. Without a soup, an empty shape's answers.
    float RayHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const override;
    // Whether the soup's first hit lies before p1: a touch exactly at p1 does not count.
    bool RayTest(const KedoVector3& p0, const KedoVector3& p1) const override;
    void ForAllSectors(const KedoVector3& min, const KedoVector3& max, KedoSectorCallback callback,
                       void* context) const override;
    void DebugRender(const KedoCamera* camera, const KedoMatrix& matrix, KedoColor colour) const override;

    // Counted: several shapes share one soup.
    void AttachSoup(KedoPolySoup* soup) { AttachObject(&mSoup, soup); }
    KedoPolySoup* GetSoup() const { return mSoup; }

protected:
    KedoPolySoup* mSoup = nullptr;
};
