/*
 * Keeps one simulated object together with its children, controllers and snap target, and works
 * out how far it reaches. The radii are measured once at construction, and a change of reach or
 * position files the record again in its index, if it has one. Kill ends everything attached,
 * while the destructor gives the references back.
 */
#include "game/objects/PhysicsManagerObject.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/app/Controller.h"
#include "game/objects/PhysicsManager.h"
#include "game/objects/PhysicsManagerIndex.h"

KEDO_TYPE_DEFINE(PhysicsManagerObject);

// The object must not be null, as it is referenced and measured straight away.
PhysicsManagerObject::PhysicsManagerObject(KedoObject* object) : mObject(object), ignoreObject(object) {
    mObject->AddRef();
    Measure();
}

void PhysicsManagerObject::Measure() {
    const KedoObject* object = mObject;
    const KedoCollision* shape = object->GetCollision();
    float reach = 0.0f;
    if (shape && shape->GetNameCRC() != PhysicsManager::kShapeTerrain) {
        const KedoSphere& sphere = shape->GetSphere();
        const KedoVector3& c = sphere.position;
        const KedoVector3& e = sphere.size;
        // The grid radius covers the box seen from above: x 3 and z 4 give 5.5.
        gridRadius = 0.5f + std::sqrt(e.x * e.x + e.z * e.z);
        // The reach also counts the shape's offset from the object's origin, using the larger of
        // the sphere radius and the box's half diagonal.
        reach = 0.5f + std::sqrt(DotProduct(c, c)) + std::max(sphere.radius, std::sqrt(DotProduct(e, e)));
        if (shape->GetNameCRC() == PhysicsManager::kShapeSphere) gridRadius = reach;
    } else {
        const KedoVector4& d = object->GetDimensions();
        gridRadius = std::max(d.x, d.z);
        reach = d.w;
        // Dimensions without a w value fall back to the flat radius times the square root of 2, so
        // 2 gives about 2.83.
        if (reach == 0.0f && gridRadius > 0.0f) reach = gridRadius * std::sqrt(2.0f);
    }
    SetReachRadius(reach);
}

void PhysicsManagerObject::SetReachRadius(float radius) {
    mReachRadius = radius;
    mRayReach = 0.5f + radius;
    // Slightly larger than the ray reach: a radius of 2 gives 2.5 and then 2.5035.
    mRayBeyond = std::fabs(mRayReach) * 1.001f + 0.001f;
    if (mIndex) mIndex->Place(this);
}

void PhysicsManagerObject::PositionChanged(KedoObject*) {
    if (mIndex) mIndex->Place(this);
}

PhysicsManagerObject::~PhysicsManagerObject() {
    // Done first, so the index no longer points to a record that is being taken apart.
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
