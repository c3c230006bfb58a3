/*
 * Adds to the hover movement a step that scrolls the unit's treads. InitTreads fills the slots
 * once the unit is built; until then, as in a fresh clone, they are null and UpdateTreads passes
 * over them. ApplyDynamics runs the hover step first, so the treads read the velocity it leaves.
 */
#include "game/objects/units/TreadPhysics.h"

#include "engine/scene/objects/KedoGeometry.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/TreadClass.h"
#include "game/objects/units/TreadObject.h"

KEDO_TYPE_DEFINE(TreadPhysics);

TreadPhysics::TreadPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const TreadClass& cls)
    : HoverPhysics(owner, desc, cls) {}

TreadPhysics::TreadPhysics(const TreadPhysics& other, KedoObject* owner) : HoverPhysics(other, owner) {}

TreadPhysics::~TreadPhysics() {
    Kill();
}

KedoTransform* TreadPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) TreadPhysics(*this, owner);
}

void TreadPhysics::ApplyDynamics(float dt) {
    HoverPhysics::ApplyDynamics(dt);
    if (PhysicsManager::sCurrentPrio == 2) UpdateTreads(dt);
}

// Reads kMaxTreads entries, so the caller's array must be that long; TreadClass has a constant of
// the same name that must match.
void TreadPhysics::InitTreads(const unsigned int* nodeCrcs) {
    KedoObject* owner = GetOwner();
    for (int i = 0; i < kMaxTreads; ++i) {
        KedoObject* node =
            owner && nodeCrcs[i] ? static_cast<KedoObject*>(owner->Find(nodeCrcs[i])) : nullptr;
        mTreads[i] = KedoCast<TreadObject>(node);
    }
}

void TreadPhysics::UpdateTreads(float dt) {
    KedoObject* owner = GetOwner();
    if (!owner) return;
    const KedoVector3 forward = owner->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
    for (TreadObject* tread : mTreads) {
        if (!tread) continue;
        KedoVector3 bottom(0.0f, 0.0f, 0.0f);
        if (const KedoGeometry* geometry = tread->GetGeometry()) {
            const KedoSphere& box = geometry->GetSphere();
            bottom =
                KedoVector3(box.position.x - box.up.x * box.size.y, box.position.y - box.up.y * box.size.y,
                            box.position.z - box.up.z * box.size.y);
        }
        const KedoVector3 v = tread->GetWorldVelocity(bottom);
        // Only the part along the forward axis counts: a velocity of (3, 0, 4) with forward (0, 0,
        // 1) scrolls by 4, a pure sideways slide by nothing.
        tread->Advance(dt, DotProduct(v, forward));
    }
}
