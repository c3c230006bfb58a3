// The physics manager: the objects that take part in physics, stepped on a fixed clock of 1/60 s,
// controllers before dynamics. (Stand-in: keeps the objects added to physics and their important
// flags and steps their bodies; priorities, contacts, the spatial grid and the world queries come
// with the physics manager itself.)
#pragma once

#include "engine/core/KedoList.h"

class GameObject;
class KedoObject;

class PhysicsManager {
public:
    static constexpr float kFixedStep = 1.0f / 60.0f;

    // The priority of the object being stepped: 2 is full priority, at which the kinds do their
    // optional work (sounds, effects).
    static int sCurrentPrio;

    // The manager of the simulation world, made on first use.
    static PhysicsManager* Get();

    // Holds a reference on the object while it takes part in physics. An object is added once.
    void Add(GameObject* object);
    bool Contains(const KedoObject* object) const;
    bool Remove(KedoObject* object);
    void RemoveAll();
    void SetImportantFlag(KedoObject* object, bool important);
    bool GetImportantFlag(const KedoObject* object) const;
    // Runs every whole fixed step that dt and the time left over from before make up: each object's
    // dynamics, then its kinematics.
    void Update(float dt);
    int GetCount() const { return mObjects.GetCount(); }

private:
    struct Entry {
        GameObject* object;
        bool important;
    };
    KedoSimList<Entry> mObjects;
    float mPending = 0.0f;
};
