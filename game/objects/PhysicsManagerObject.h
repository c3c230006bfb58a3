// The physics manager's record of one simulated object: the object with its controllers and the
// child objects stepped with it, the radii with which it is filed in the manager's grid and seen by
// ray queries, and its scheduling state (important, frozen, ticks gathered since its last step).
//
// The record holds references on its object, its snap target, its children and its controllers,
// and releases them all when it is destroyed. The ignore object is not referenced: it is only ever
// compared with what a shot's ray meets.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/scene/scenemanager/TreeGrid.h"

class Controller;
class KedoObject;

class PhysicsManagerObject : public TreeGridObject {
public:
    KEDO_TYPE(PhysicsManagerObject, TreeGridObject)

    // Takes a reference on the object and works out the two radii: from the collision shape's
    // bounding box when it has one other than the ground, otherwise from the object's dimensions.
    explicit PhysicsManagerObject(KedoObject* object);
    ~PhysicsManagerObject() override;
    PhysicsManagerObject(const PhysicsManagerObject&) = delete;
    PhysicsManagerObject& operator=(const PhysicsManagerObject&) = delete;

    // Kills the object, its body, its children and their bodies and the controllers; the lists keep
    // their entries (and references) until the record is destroyed.
    void Kill() override;

    KedoObject* GetObject() const { return mObject; }
    KedoObject* GetSnapTarget() const { return mSnapTarget; }
    // Reference-counted; null clears it.
    void SetSnapTarget(KedoObject* target);

private:
    // What a grid query reads of every candidate it meets comes first, so that it shares the cache
    // line of the grid's links: most candidates are turned away on these alone.
    KedoObject* mObject;

public:
    float gridRadius = 0.0f;
    float reachRadius = 0.0f;
    KedoObject* ignoreObject;
    KedoVisList<KedoObject*> children;
    KedoVisList<Controller*> controllers;
    bool important = true;
    bool frozen = false;
    int tickCounter = 0;

private:
    KedoObject* mSnapTarget = nullptr;
};
