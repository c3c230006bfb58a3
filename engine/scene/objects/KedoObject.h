// Scene objects: a named tree node that carries what it draws (a geometry), its physics body (a
// transform) and its placement in its parent's frame (a rotation and a position). Every game object,
// light, camera, terrain and mesh entity is one.
//
// Points are row vectors: a point p of an object's frame is p*M in its parent's frame, M being the
// object matrix KedoMatrix(rotation, position). World queries walk up the parent chain and stop
// before the node given as relativeTo, or after the root; a null relativeTo, or a node that is not an
// ancestor, gives the world answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoNode.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoSphere.h"
#include "engine/core/KedoVector.h"

class KedoAllocator;
class KedoCamera;
class KedoCollision;
class KedoGeometry;
class KedoTransform;
class KedoUserData;

// The allocator that scene objects take their storage from. Engine start-up points it at the generic
// allocator; the game points it at its paging allocator while it runs and back at the end.
extern KedoAllocator* goAlloc;

class KedoObject : public KedoNode<KedoObject> {
public:
    KEDO_TYPE(KedoObject, KedoNode<KedoObject>)

    // Identity rotation, position at the origin, no geometry and no transform.
    explicit KedoObject(const char* name = nullptr);
    // Copies the children (deeply), the rotation and the position. The geometry is the source
    // geometry's clone (a static mesh geometry is shared) and the transform the source transform's
    // clone for this object. The caller runs CloneFixUp(source) once the whole tree is copied.
    KedoObject(const KedoObject& source);
    // Releases the geometry and the transform, then the children.
    ~KedoObject() override;

    KedoUnknown* CreateClone(bool side) override;
    // Lets the geometry and the transform fix themselves up against the source's, then the children.
    void CloneFixUp(const KedoBaseNode& source) override;

    // Draws the object itself (its geometry) with its world matrix; nothing without a geometry.
    virtual void Render(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const;
    // User data, collision and dimensions have no storage in a plain object; entities keep them.
    virtual void PurgeUserData() {}
    virtual void AttachUserData(KedoUserData*) {}
    virtual void RemoveUserData(unsigned int) {}
    virtual KedoUserData* GetUserData(unsigned int) const { return nullptr; }
    virtual void AttachCollision(KedoCollision*) {}
    virtual KedoCollision* GetCollision() const { return nullptr; }
    // Scales the subtree uniformly about this object's origin: positions, dimensions, geometries.
    virtual void Scale(float s);
    // Renders every child's subtree in list order, then the object itself: children are submitted
    // before their parent. `world` is this object's own world matrix.
    // A run that draws nothing skips the children whose subtrees only draw (matrices and all) and
    // this object's own Render when it only draws.
    virtual void RenderAll(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const;
    // Whether drawing the object changes nothing but the picture: a plain object or entity, of
    // exactly those types, whose geometry (if any) is exactly a mesh, a bone or a skin. Those only
    // queue items and set matrices that the drawing alone reads. Any other type may keep state or
    // take random draws while it is drawn, so it is walked whether drawn or not, unless it says
    // otherwise for its own walk (its children are asked apart).
    virtual bool OnlyDraws() const;
    // OnlyDraws for the object and every descendant. The answer is kept on the object (see
    // KindChanged below for what forgets it).
    bool SubtreeOnlyDraws() const {
        if (mDrawsKnown && mDrawsGeneration == sKindGeneration) return mSubtreeDraws;
        return WorkOutSubtreeOnlyDraws();
    }
    // SubtreeOnlyDraws of a tree whose answer another object's OnlyDraws takes in (a class's model
    // that is not one of its descendants): a change anywhere in this tree then makes every kept
    // answer be worked out again, since those that took it in cannot be found from here.
    bool SubtreeOnlyDrawsForOthers() const;
    // Forgets every kept SubtreeOnlyDraws answer, for a change of what OnlyDraws reads that cannot
    // be traced to the objects whose answers took it in.
    static void AllKindsChanged() {
        ++sKindGeneration;
        ++sKindChanges;
        ++sKeptStamp;
    }
    // Counts every forgetting of kept answers (KindChanged and AllKindsChanged): while it stays
    // the same, every kept answer still holds.
    static uint32_t GetKindChanges() { return sKindChanges; }
    // Marks the object as one that an answer is kept about (whether it has children, its position
    // watcher, SubtreeOnlyDraws): from then on KeptStamp changes with every change of those on it
    // or below it, and with every AllKindsChanged. Changes elsewhere leave the stamp alone, so an
    // answer about a few parts outlives the objects that come and go around them.
    void KeepAnswersAbout() const { mAnswersKept = true; }
    static uint32_t KeptStamp() { return sKeptStamp; }
    // Whether the geometry, if any, is exactly a mesh, a bone or a skin: one that only queues items.
    bool GeometryOnlyDraws() const;
    virtual void SetDimensions(const KedoVector4&) {}
    // Half sizes x, y, z and a fourth value; (0, 0, 0, 0), shared by all plain objects.
    virtual const KedoVector4& GetDimensions() const;
    // The oriented box of the dimensions placed by GetWorldMatrix(relativeTo), with its radius.
    virtual KedoSphere GetVisTestSphere(const KedoObject* relativeTo) const;
    virtual KedoVector3 GetVisTestPos() const;
    virtual bool IsProcedural() const { return false; }
    virtual void DebugRender(KedoCamera*, const KedoMatrix&, KedoColor) const {}
    virtual void DebugRender(KedoCamera*, const KedoMatrix&, KedoMatrix*, unsigned int, KedoColor) const {}

    // World queries (see the top of the file). Most objects asked are the roots of their trees,
    // whose answers need no walk up the chain: those are given here, with the arithmetic of the walk.
    KedoMatrix GetWorldMatrix(const KedoObject* relativeTo = nullptr) const {
        if (!GetParent() && this != relativeTo) return GetObjectMatrix();
        return WalkWorldMatrix(relativeTo);
    }
    KedoVector3 GetWorldPosition(const KedoObject* relativeTo = nullptr) const {
        if (!GetParent() && this != relativeTo) return mPosition;
        return WalkWorldPosition(relativeTo);
    }
    KedoVector3 GetWorldPosition(const KedoVector3& point, const KedoObject* relativeTo = nullptr) const;
    KedoVector3 GetWorldDirection(const KedoVector3& dir, const KedoObject* relativeTo = nullptr) const {
        if (!GetParent() && this != relativeTo) return GetObjectMatrix().RotateVector(KedoVector4(dir, 0.0f));
        return WalkWorldDirection(dir, relativeTo);
    }
    // Velocity of a point fixed in this object: each transform of the chain adds its spin about its
    // own origin and its linear velocity, carried up to the relativeTo frame.
    KedoVector3 GetWorldVelocity(const KedoVector3& point, const KedoObject* relativeTo = nullptr) const;
    // World position of the collision shape's centre, or of the origin without a shape.
    KedoVector3 GetCollisionWorldPosition() const;

    // Local queries: from the relativeTo frame (world when null) into this object's frame. Chains of
    // any depth are handled.
    KedoVector3 GetLocalPosition(const KedoVector3& point, const KedoObject* relativeTo = nullptr) const;
    KedoVector3 GetLocalDirection(const KedoVector3& dir, const KedoObject* relativeTo = nullptr) const;
    KedoMatrix GetLocalMatrix(const KedoMatrix& m, const KedoObject* relativeTo = nullptr) const;

    // The placement relative to the parent. Whatever changes it also changes the placement stamp
    // (KedoBaseNode::PlacementStamp).
    const KedoQuaternion& GetRotation() const { return mRotation; }
    void SetRotation(const KedoQuaternion& q) {
        mRotation = q;
        mTurn = TurnOf(q);
        PlacementChanged();
    }
    // SetRotation(from.GetRotation()) without working the rows out again: they are from's.
    void CopyRotation(const KedoObject& from) {
        mRotation = from.mRotation;
        mTurn = from.mTurn;
        PlacementChanged();
    }
    const KedoVector3& GetPosition() const { return mPosition; }
    void SetPosition(const KedoVector3& p) {
        mPosition = p;
        PlacementChanged();
        PositionMoved();
    }
    // KedoMatrix(rotation, position), its turn kept from the last change of the rotation.
    KedoMatrix GetObjectMatrix() const {
        return KedoMatrix(mTurn.right, mTurn.up, mTurn.front, KedoVector4(mPosition, 1.0f));
    }
    // Rotation from the 3x3 part (orthonormal), position from the fourth row.
    void SetObjectMatrix(const KedoMatrix& m);

    // Told after every change of the position, for a spatial index that keeps objects where they
    // are rather than where they were last filed. One watcher at most, not a counted reference: it
    // clears itself before it goes. A copy starts without one.
    class PositionWatcher {
    public:
        virtual void PositionChanged(KedoObject* object) = 0;

    protected:
        ~PositionWatcher() = default;
    };
    PositionWatcher* GetPositionWatcher() const { return mPositionWatcher; }
    void SetPositionWatcher(PositionWatcher* watcher) {
        if (mAnswersKept) ++sKeptStamp;
        mPositionWatcher = watcher;
    }

    KedoGeometry* GetGeometry() const { return mGeometry; }
    KedoTransform* GetTransform() const { return mTransform; }
    // Reference-counted assignment; null detaches.
    void AttachGeometry(KedoGeometry* geometry);
    void AttachTransform(KedoTransform* transform);

    // CreateClone, then CloneFixUp against this object; the copy has one reference, the caller's.
    KedoObject* Duplicate(bool side);
    // Takes the source's placement and dimensions and a fixed-up copy of each of its children; not
    // its geometry.
    void AddMesh(KedoObject* source);

    // Storage from goAlloc, whatever side is asked for.
    using KedoRef::operator new;
    static void* operator new(std::size_t size, bool side) noexcept;
    using KedoRef::operator delete;
    static void operator delete(void* block, bool side) noexcept;

protected:
    // What this object's OnlyDraws reads of the object itself changed: its answer and its
    // ancestors' are forgotten. Attaching a geometry and linking or unlinking a child call it; a
    // subclass whose OnlyDraws reads more calls it when that changes.
    void KindChanged();
    void ChildrenChanged() override { KindChanged(); }

    KedoGeometry* mGeometry = nullptr;
    KedoTransform* mTransform = nullptr;

private:
    // The world queries' walks up the chain, for objects that have a parent.
    KedoMatrix WalkWorldMatrix(const KedoObject* relativeTo) const;
    KedoVector3 WalkWorldPosition(const KedoObject* relativeTo) const;
    KedoVector3 WalkWorldDirection(const KedoVector3& dir, const KedoObject* relativeTo) const;
    KedoVector3 WalkWorldVelocity(const KedoVector3& point, const KedoObject* relativeTo) const;

    // The three rows of KedoMatrix(rotation, position) that the rotation alone decides.
    struct Rows {
        KedoVector4 right{1.0f, 0.0f, 0.0f, 0.0f};
        KedoVector4 up{0.0f, 1.0f, 0.0f, 0.0f};
        KedoVector4 front{0.0f, 0.0f, 1.0f, 0.0f};
    };
    static Rows TurnOf(const KedoQuaternion& q) {
        const KedoMatrix m(q, KedoVector3(0.0f, 0.0f, 0.0f));
        return {m.right, m.up, m.front};
    }

    KedoQuaternion mRotation;
    KedoVector3 mPosition{0.0f, 0.0f, 0.0f};
    // Invariant: mTurn == TurnOf(mRotation). The world queries read an object's matrix many times
    // for each time it turns, so the rows are worked out when the rotation is set, not when read.
    Rows mTurn;

    // SubtreeOnlyDraws without a kept answer: works it out and keeps it.
    bool WorkOutSubtreeOnlyDraws() const;

    // Every write of mPosition ends with this.
    void PositionMoved() {
        if (mPositionWatcher) mPositionWatcher->PositionChanged(this);
    }

    PositionWatcher* mPositionWatcher = nullptr;

    // The kept SubtreeOnlyDraws answer. Invariant: while mDrawsKnown and mDrawsGeneration equals
    // sKindGeneration, mSubtreeDraws is what SubtreeOnlyDraws would work out now. Every change of
    // what it reads forgets it here and up the parent chain (KindChanged), or everywhere at once
    // (AllKindsChanged). A copy starts without an answer.
    static inline uint32_t sKindGeneration = 0;
    static inline uint32_t sKindChanges = 0;
    mutable uint32_t mDrawsGeneration = 0;
    mutable bool mDrawsKnown = false;
    mutable bool mSubtreeDraws = false;
    // Another object's OnlyDraws took this tree's answer in (SubtreeOnlyDrawsForOthers).
    mutable bool mDrawsForOthers = false;
    // An answer is kept about this object (KeepAnswersAbout); a copy starts without one.
    mutable bool mAnswersKept = false;
    static inline uint32_t sKeptStamp = 0;
};

namespace InternalObject {

// Engine start-up step: points goAlloc at the generic allocator.
void Startup();

} // namespace InternalObject
