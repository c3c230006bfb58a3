/*
 * Turns an object's shape into the radii that queries test, and ties the lifetime of everything
 * stepped with the object to one record. Radii and moves take separate ways to the index: a new
 * measurement goes through SetReachRadius and lists the record afresh, while a move reported by
 * the object takes the cheaper path that trusts the radii. Killing and destroying are separate
 * steps, so the lists stay walkable in between.
 */
#include "game/objects/model/PhysicsManagerObject.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/app/Controller.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsManagerIndex.h"

KEDO_TYPE_DEFINE(PhysicsManagerObject);

PhysicsManagerObject::PhysicsManagerObject(KedoObject* object) : mObject(object), ignoreObject(object) {
    mObject->AddRef();
    Measure();
    TeamChanged();
}

void PhysicsManagerObject::TeamChanged() {
    const auto* game = KedoCast<GameObject>(mObject);
    mTeam = game ? game->GetTeam() : -1;
}

void PhysicsManagerObject::Measure() {
    const KedoObject* object = mObject;
    const KedoCollision* shape = object->GetCollision();
    float grid = 0.0f;
    float reach = 0.0f;
    if (shape && shape->GetNameCRC() != PhysicsManager::kShapeTerrain) {
        const KedoSphere& sphere = shape->GetSphere();
        const KedoVector3& c = sphere.position;
        const KedoVector3& e = sphere.size;
        grid = 0.5f + std::sqrt(e.x * e.x + e.z * e.z);
        // The shape's offset from the object counts in the reach. With centre 0, extents (3, 1, 4)
        // and radius 5, grid is 0.5 + 5 = 5.5 and reach 0.5 + 5.1 = 5.6.
        reach = 0.5f + std::sqrt(DotProduct(c, c)) + std::max(sphere.radius, std::sqrt(DotProduct(e, e)));
        if (shape->GetNameCRC() == PhysicsManager::kShapeSphere) grid = reach;
    } else {
        const KedoVector4& d = object->GetDimensions();
        grid = std::max(d.x, d.z);
        reach = d.w;
        // Without a stored reach, the corner of a square extending grid along both axes is taken:
        // 3 gives about 4.24.
        if (reach == 0.0f && grid > 0.0f) reach = grid * std::sqrt(2.0f);
    }
    // A listed record measured to the radii it has (a prop proxy handed a prop of the same shape)
    // keeps its figures and its place in the index, which its moves have kept up to date.
    if (mIndex && std::bit_cast<uint32_t>(grid) == std::bit_cast<uint32_t>(gridRadius) &&
        std::bit_cast<uint32_t>(reach) == std::bit_cast<uint32_t>(mReachRadius))
        return;
    // Stored before the call below, which places the record in the index by both radii.
    gridRadius = grid;
    SetReachRadius(reach);
}

void PhysicsManagerObject::SetReachRadius(float radius) {
    mReachRadius = radius;
    mRayReach = 0.5f + radius;
    mRayBeyond = std::fabs(mRayReach) * 1.001f + 0.001f;
    if (mIndex) mIndex->Place(this);
}

void PhysicsManagerObject::PositionChanged(KedoObject*) {
    if (mIndex) mIndex->Moved(this);
}

PhysicsManagerObject::~PhysicsManagerObject() {
    // Leaving the index reads the object to end the watch, so it must precede the release of
    // mObject.
    if (mIndex) mIndex->Remove(this);
    for (auto* n = children.GetFirst(); n; n = n->GetNext()) n->GetValue()->Release();
    for (auto* n = controllers.GetFirst(); n; n = n->GetNext()) n->GetValue()->Release();
    children.RemoveAll();
    controllers.RemoveAll();
    SetSnapTarget(nullptr);
    mObject->Release();
}

void PhysicsManagerObject::SetSnapTarget(KedoObject* target) {
    if (target == mSnapTarget) return;
    // The new target is referenced before the old one is released, in case only the old one kept
    // it alive.
    if (target) target->AddRef();
    if (mSnapTarget) mSnapTarget->Release();
    mSnapTarget = target;
}

void PhysicsManagerObject::Kill() {
    TreeGridObject::Kill();
    mObject->Kill();
    if (KedoTransform* body = mObject->GetTransform()) body->Kill();
    SetSnapTarget(nullptr);
    for (auto* n = children.GetFirst(); n; n = n->GetNext()) {
        KedoObject* child = n->GetValue();
        if (KedoTransform* body = child->GetTransform()) body->Kill();
        child->Kill();
    }
    for (auto* n = controllers.GetFirst(); n; n = n->GetNext()) n->GetValue()->Kill();
}
