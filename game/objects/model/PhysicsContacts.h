// Moving one simulated object through one step and resolving what it runs into. A shot (a "point"
// shape) travels along a ray and stops at the first thing it meets; every other body moves by its
// own kinematics, is tested against the nearby objects of the grid with a test chosen by the two
// shapes, put back at a safe point on contact and given an impulse. Fast movers are split into
// smaller steps so that they cannot pass through thin things.
//
// A contact test leaves its result in the values below, which the impulse that follows reads; one
// contact is handled at a time and nothing else may run in between.
#pragma once

#include "engine/core/KedoVector.h"
#include "engine/scene/collision/KedoPolySoup.h"

class KedoCollision;
class KedoSphere;
class KedoObject;
class PhysicsManagerObject;

class PhysicsContacts {
public:
    // Kinds of response to a contact.
    enum ImpulseType { kPointContact = 0, kFixedSurface = 1, kTwoBodies = 2 };

    static KedoVector3 mCollisionPoint;
    // Unit normal from the surface that was hit toward the moving object.
    static KedoVector3 mCollisionNormal;
    // Where the moving object no longer touches.
    static KedoVector3 mSafePoint;
    // Kept between tests: an impulse after a ray contact uses the kind of the last test.
    static int mImpulseType;
    // The sphere-against-mesh walk: whether a polygon was accepted, the sphere's radius, the
    // accepted polygon's closest point and unit face normal and the mover's movement (all in the
    // mesh object's space) and the accepted polygon's squared distance.
    static bool gCheckSphereCollisionFlag;
    static float gCheckSphereRadius;
    static KedoVector3 gCheckSphereCollisionPoint;
    static KedoVector3 gCheckSphereCollisionNormal;
    static KedoVector3 gCheckSphereCollisionMoveDir;
    static float sShortestDist;

    // The ground's height and unit normal under a world position; the terrain registers it. Without
    // it nothing touches the ground.
    using GroundFunction = bool (*)(const KedoObject* terrain, float x, float z, float& height,
                                    KedoVector3& normal);
    static GroundFunction sGround;

    // Moves the object over dt with contacts; a body's step is split into pieces only while it is no
    // longer than the physics world is wide. The ignore object is never hit by a shot's ray; the
    // record (may be null) gives the half-size of the contact query. Always 0.
    static float UpdateObject(KedoObject* object, KedoObject* ignore, float dt, PhysicsManagerObject* record);
    // Whether the object, having moved from `from` to where it is, touches the other; on true the
    // contact values are set.
    static bool CheckCollision(KedoObject* object, KedoObject* other, const KedoVector3& from);
    // One polygon of the sphere-against-mesh walk; the context is the sphere centre in the mesh's
    // space. Keeps the nearest polygon within the radius that faces the movement.
    static KedoIntersectStatus SphereBspCallBack(void* context, const int* indices, int count,
                                                 const float* vertices, int stride);
    // Applies the response to the contact held in the contact values; false for an unknown kind.
    static bool ApplyImpulse(KedoObject* object, KedoObject* other);

private:
    // In line in UpdateObject: about half the objects stepped are shots.
    [[gnu::always_inline]] static void ShotPath(KedoObject* object, KedoObject* ignore, float dt);
    // The rare end of a shot's step: it met something at fraction f of its path from p0.
    [[gnu::cold, gnu::noinline]] static void ShotHit(KedoObject* shot, KedoObject* hit, float f,
                                                     const KedoVector3& v, const KedoVector3& p0, float dt);
    static void BodyPath(KedoObject* object, const KedoCollision& shape, float dt,
                         PhysicsManagerObject* record);
    // A body's step in two halves, each moved with contacts.
    [[gnu::cold, gnu::noinline]] static void SplitStep(KedoObject* object, float dt,
                                                       PhysicsManagerObject* record);
    // Puts the object at the safe point and applies the impulse of the contact with the other;
    // true when the object died of it.
    [[gnu::cold, gnu::noinline]] static bool Respond(KedoObject* object, KedoObject* other);
    // Whether the body's first contact query could find a contact: false when nothing it would list
    // touches the body, as in nearly every step. Leaves the contact values as they were (the mesh
    // walk's scratch values, which every mesh test sets afresh before it reads them, excepted).
    static bool MayMeet(KedoObject* object, const KedoCollision& shape, float radius,
                        const KedoVector3& from);
    // SphereTouches of the mover (a Mover) against the other, as a range test that leaves the contact
    // values as they were.
    static bool Meets(KedoObject* other, void* mover);
    // Meets for a shape of the kind given other than the ground.
    [[gnu::noinline]] static bool OtherMeets(KedoObject* a, const KedoCollision& shapeA, KedoObject* b,
                                             const KedoCollision& shapeB, unsigned int kind,
                                             const KedoVector3& from);
    // Whether the sphere's lowest point is below the ground of the terrain under it: then pen (its
    // depth, negative) and n (the ground's normal) are set.
    static bool Sunk(const KedoObject* a, const KedoSphere& sphereA, const KedoObject* ground, float& pen,
                     KedoVector3& n);
    // CheckCollision for a moving object whose shape is a sphere.
    static bool SphereTouches(KedoObject* a, const KedoCollision& shapeA, KedoObject* b,
                              const KedoVector3& from);
    // The contact values of a sphere sunk pen (negative) into the ground of normal n.
    [[gnu::cold, gnu::noinline]] static void GroundContact(const KedoObject* a, const KedoSphere& sphereA,
                                                           float pen, const KedoVector3& n);
    // SphereTouches for a shape of the kind given other than the ground.
    [[gnu::noinline]] static bool OtherTouches(KedoObject* a, const KedoCollision& shapeA, KedoObject* b,
                                               const KedoCollision& shapeB, unsigned int kind,
                                               const KedoVector3& from);
};
