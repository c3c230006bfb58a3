/*
 * Steps the bodies of all registered objects in fixed steps, whatever the frame time. Add takes a
 * reference that Remove or RemoveAll gives back, and Update saves the time that does not fill a
 * step for the next call.
 */
#include "game/objects/PhysicsManager.h"

#include "engine/scene/objects/KedoTransform.h"
#include "game/objects/GameObject.h"

int PhysicsManager::sCurrentPrio = 2;

PhysicsManager* PhysicsManager::Get() {
    // Never destroyed: the mission clean-up empties it.
    static PhysicsManager* manager = new PhysicsManager;
    return manager;
}

void PhysicsManager::Add(GameObject* object) {
    if (!object) return;
    // There is no check for duplicates: a second Add makes a second entry, and Remove takes out
    // one at a time.
    object->AddRef();
    mObjects.Append(Entry{object, false});
}

bool PhysicsManager::Remove(KedoObject* object) {
    for (auto* n = mObjects.GetFirst(); n; n = n->GetNext()) {
        if (n->GetValue().object != object) continue;
        GameObject* held = n->GetValue().object;
        // The entry goes before the reference, so the list never holds an object that the release
        // may have destroyed.
        mObjects.Remove(n);
        held->Release();
        return true;
    }
    return false;
}

void PhysicsManager::RemoveAll() {
    while (auto* n = mObjects.GetFirst()) {
        GameObject* held = n->GetValue().object;
        mObjects.Remove(n);
        held->Release();
    }
    // The leftover time is cleared too, so the next objects do not start with part of a step.
    mPending = 0.0f;
}

void PhysicsManager::SetImportantFlag(KedoObject* object, bool important) {
    for (auto* n = mObjects.GetFirst(); n; n = n->GetNext())
        if (n->GetValue().object == object) n->GetValue().important = important;
}

bool PhysicsManager::Contains(const KedoObject* object) const {
    for (auto* n = mObjects.GetFirst(); n; n = n->GetNext())
        if (n->GetValue().object == object) return true;
    return false;
}

bool PhysicsManager::GetImportantFlag(const KedoObject* object) const {
    for (auto* n = mObjects.GetFirst(); n; n = n->GetNext())
        if (n->GetValue().object == object) return n->GetValue().important;
    return false;
}

void PhysicsManager::Update(float dt) {
    mPending += dt;
    // With dt 0.04 two steps of 1/60 run and about 0.0067 stays pending; a dt of 0.01 alone runs
    // none.
    while (mPending >= kFixedStep) {
        mPending -= kFixedStep;
        for (auto* n = mObjects.GetFirst(); n; n = n->GetNext()) {
            KedoTransform* body = n->GetValue().object->GetTransform();
            if (!body || !n->GetValue().object->IsLive()) continue;
            body->ApplyDynamics(kFixedStep);
            body->ApplyKinematics(kFixedStep);
        }
    }
}
