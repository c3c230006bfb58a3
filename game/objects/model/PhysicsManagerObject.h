// The physics manager's record of one simulated object: the object with its controllers and the
// child objects stepped with it, the radii with which it is filed in the manager's grid and seen by
// ray queries, and its scheduling state (important, frozen, ticks gathered since its last step).
//
// The record holds references on its object, its snap target, its children and its controllers,
// and releases them all when it is destroyed. The ignore object is not referenced: it is only ever
// compared with what a shot's ray meets.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/scenemanager/TreeGrid.h"

class Controller;
class PhysicsManagerIndex;

class PhysicsManagerObject : public TreeGridObject, public KedoObject::PositionWatcher {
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
    // Works the two radii out again from the object's present shape (as the constructor does).
    void Measure();
    // The team of the object, kept for the queries that turn away other teams' objects without
    // reaching into them; -1 for an object that is no game object.
    int32_t GetTeam() const { return mTeam; }
    // Reads the object's team again after it changed (GameObject::sTeamChanged).
    void TeamChanged();
    KedoObject* GetSnapTarget() const { return mSnapTarget; }
    // Reference-counted; null clears it.
    void SetSnapTarget(KedoObject* target);

private:
    // What a grid query reads of every candidate it meets (the object, the grid radius, the reach
    // figures) comes first, so that it shares the cache line of the grid's links: most candidates are
    // turned away on these and the object's position alone.
    KedoObject* mObject;

public:
    float gridRadius = 0.0f;

    float GetReachRadius() const { return mReachRadius; }
    // Sets the reach radius and the two figures of the ray test derived from it (the index that
    // lists the record by them is told).
    void SetReachRadius(float radius);
    // How far a centre may lie from a segment and still be met by RayHit: 0.5 + the reach radius.
    float GetRayReach() const { return mRayReach; }
    // How far outside a segment's box (on one axis) a centre lies beyond the ray reach for certain:
    // |ray reach| × 1.001 + 0.001, with a thousandth to spare for the rounding of the distance test.
    float GetRayBeyond() const { return mRayBeyond; }

private:
    // Read by every ray test of every candidate: beside the object and the grid's links.
    float mReachRadius = 0.0f;
    float mRayReach = 0.5f;
    float mRayBeyond = 0.5f * 1.001f + 0.001f;

    friend class PhysicsManagerIndex;
    // The index's links (PhysicsManagerIndex), beside what its queries read of every record they
    // meet: a walk of a bucket reads the next link and the cell, and only the cell's records go on
    // to the object and the reach.
    PhysicsManagerObject* mIndexNext = nullptr;
    int32_t mIndexCell = kIndexOut;
    // While listed in a cell: the object's position, copied at every move the index is told of, so
    // that a walk turns most of a cell's records away without reaching into their objects.
    KedoVector3 mIndexPosition{0.0f, 0.0f, 0.0f};
    int32_t mIndexClass = 0; // the reach class it is counted in while listed in a cell
    int32_t mTeam = -1;
    PhysicsManagerIndex* mIndex = nullptr;
    PhysicsManagerObject* mIndexPrev = nullptr;

public:
    KedoObject* ignoreObject;
    KedoVisList<KedoObject*> children;
    KedoVisList<Controller*> controllers;
    bool important = true;
    bool frozen = false;
    int tickCounter = 0;

    // Moves the record within its index (PhysicsManagerIndex) as its object moves.
    void PositionChanged(KedoObject* object) override;
    // The index listing the record, or null.
    PhysicsManagerIndex* GetIndex() const { return mIndex; }

    // The object's position as the index keeps it: its own copy for a record listed in a cell,
    // otherwise the object's.
    const KedoVector3& GetIndexedPosition() const {
        return mIndexCell >= 0 ? mIndexPosition : mObject->GetPosition();
    }

    // The index's cell of a record it does not list, of its wide list, and of a record it holds in no
    // list because it is set aside in a lane no query of the index reports.
    static constexpr int32_t kIndexOut = -1;
    static constexpr int32_t kIndexWide = -2;
    static constexpr int32_t kIndexAside = -3;

private:
    KedoObject* mSnapTarget = nullptr;
};
