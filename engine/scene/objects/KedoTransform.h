// The physics body of a scene object. The bare transform is the body of something that does not move
// by dynamics (a turret part, a weapon mount): at rest and infinitely heavy. Rigid bodies and the
// game's physics kinds derive from it and override the steps and the collision callbacks.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoObject;
class RepBuffer;

class KedoTransform : public KedoUnknown {
public:
    KEDO_TYPE(KedoTransform, KedoUnknown)

    // The top four bits of the flag word; the lower bits are free for derived kinds.
    static constexpr uint32_t kActive = 1u << 31;     // the physics frame updates the body
    static constexpr uint32_t kDynamic = 1u << 30;    // dynamics, kinematics and collision run
    static constexpr uint32_t kCollidable = 1u << 29; // rays, queries and impulses consider it
    static constexpr uint32_t kPushable = 1u << 28;   // takes its share of a two-body impulse

    // Active, collidable and pushable; not dynamic. The owner holds the body, not the reverse.
    explicit KedoTransform(KedoObject* owner);

    // Called when a body that was not collidable becomes so (object null) and when an object is
    // given a collidable body (the object and its new body), so that a collision system that set
    // an object aside as no recipient can take it back. Not called for a body as it is made.
    static void (*sBecameCollidable)(KedoObject* object, const KedoTransform* body);

    // A bare transform cannot be copied without an owner.
    using KedoUnknown::CreateClone;
    // A new bare transform on the side `side` chooses, with this body's name and flags.
    virtual KedoTransform* CreateClone(KedoObject* owner, bool side);
    virtual void CloneFixUp(const KedoTransform&) {}
    // The space the owner may cross in dt: for a body that does not move, its extents.
    virtual void SweptVolume(float dt, KedoVector3& min, KedoVector3& max) const;
    // The smallest world-axis box around the owner's oriented box (its dimensions placed by its own
    // rotation and position, so world space only for top-level objects).
    virtual void GetExtents(KedoVector3& min, KedoVector3& max) const;
    virtual void ApplyVisual(float) {}
    virtual KedoVector3 GetVelocity() const { return {0.0f, 0.0f, 0.0f}; }
    virtual void SetVelocity(const KedoVector3&) {}
    virtual KedoVector3 GetOmega() const { return {0.0f, 0.0f, 0.0f}; }
    virtual void SetOmega(const KedoVector3&) {}
    virtual KedoVector3 GetAcceleration() const { return {0.0f, 0.0f, 0.0f}; }
    virtual KedoVector3 GetAlpha() const { return {0.0f, 0.0f, 0.0f}; }
    virtual float GetMass() const { return 1.1e10f; }
    virtual float GetMassInv() const { return 0.0f; }
    virtual const KedoMatrix& GetInertialMatrixInv() const { return emptyMatrix; }
    virtual void ApplyDynamics(float) {}
    virtual void ApplyKinematics(float) {}
    virtual float GetStaticFriction() { return 0.8f; }
    virtual float GetDynamicFriction() { return 0.3f; }
    virtual float GetNormalRestitution() { return 0.5f; }
    virtual float GetTangentRestitution() { return 0.5f; }
    // An immovable body adds nothing to a contact's collision matrix: all 0 but a fourth column of 1s.
    virtual void SetCollisionMatrix(KedoMatrix& k, const KedoVector3& r);
    virtual void DebugRender(const KedoCamera*, const KedoMatrix&, KedoColor) const {}
    virtual void CollisionCallBack(KedoTransform*, float) {}
    virtual void CollisionCallBack(KedoTransform*, float, const KedoVector3&, const KedoVector3&) {}
    virtual void Store(RepBuffer*) {}
    virtual void Restore(RepBuffer*, float) {}

    KedoObject* GetOwner() const { return mOwner; }
    void SetOwner(KedoObject* owner) { mOwner = owner; }
    uint32_t GetFlags() const { return mFlags; }
    // Tells the hook when the collidable flag comes on.
    void SetFlags(uint32_t flags) {
        const bool gained = (flags & ~mFlags & kCollidable) != 0;
        mFlags = flags;
        if (gained && sBecameCollidable) sBecameCollidable(nullptr, this);
    }
    bool IsActive() const { return (mFlags & kActive) != 0; }
    bool IsDynamic() const { return (mFlags & kDynamic) != 0; }
    bool IsCollidable() const { return (mFlags & kCollidable) != 0; }
    bool IsPushable() const { return (mFlags & kPushable) != 0; }

protected:
    // The owner's position and the half sizes along the world axes of its oriented box: the centre
    // and half sizes of GetExtents' box. False (nothing written) without an owner.
    bool OwnerBox(KedoVector3& centre, KedoVector3& extent) const;

    KedoObject* mOwner; // not a counted reference: the owner holds the body
    uint32_t mFlags;
};
