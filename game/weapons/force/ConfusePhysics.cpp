/*
 * Runs the confuse power on top of the shared firing cycle. Each step passes through Cycle, which
 * calls AfterEffect when a use starts; that scans from the weapon along its forward axis. The
 * resulting count stays in mSelected until the next use.
 */
#include "game/weapons/force/ConfusePhysics.h"

#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/weapons/force/ConfuseClass.h"

#include <cmath>

KEDO_TYPE_DEFINE(ConfusePhysics);

ConfusePhysics::ConfusePhysics(KedoObject* weaponObject, const ConfuseClass& c)
    : ForcePhysics(weaponObject, c), mFireDelay(c.fireDelay), mLifeSpan(c.lifeSpan), mRadius(c.effectRadius),
      mAngle(c.effectAngle) {}

ConfusePhysics::ConfusePhysics(const ConfusePhysics& o, KedoObject* newObject)
    : ForcePhysics(o, newObject), mFireDelay(o.mFireDelay), mLifeSpan(o.mLifeSpan), mRadius(o.mRadius),
      mAngle(o.mAngle) {}

KedoTransform* ConfusePhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) ConfusePhysics(*this, owner);
}

void ConfusePhysics::ApplyDynamics(float dt) {
    // Stored before Cycle, since AfterEffect is called from inside it and receives no time step.
    mStep = dt;
    Cycle(dt, true, mFireDelay);
    WeaponPhysics::ApplyDynamics(dt);
}

void ConfusePhysics::AfterEffect() {
    if (KedoObject* weapon = GetOwner())
        ApplyConfuse(mStep, weapon->GetWorldPosition(),
                     weapon->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f)));
}

int ConfusePhysics::ApplyConfuse(float, const KedoVector3& origin, const KedoVector3& direction) {
    mSelected = 0;
    PhysicsManager* physics = PhysicsManager::Get();
    KedoObject* list[kMaxCandidates];
    const int count = physics->GetObjectsInRange(mOwningUnit, origin, mRadius, list, kMaxCandidates);
    const KedoObject* terrain = gameSimWorld ? gameSimWorld->terrain : nullptr;
    const float c = std::cos(mAngle);
    for (int i = 0; i < count; ++i) {
        KedoObject* candidate = list[i];
        if (!candidate || candidate == terrain) continue;
        const KedoVector3 d = candidate->GetPosition() - origin;
        const float d2 = DotProduct(d, d);
        const float w = candidate->GetDimensions().w;
        // Skips a candidate whose own extent w reaches the origin, and a zero distance, which
        // would divide by zero below.
        if (w * w > d2 || !(d2 > 0.0f)) continue;
        const KedoVector3 n = d * (1.0f / std::sqrt(d2));
        // Both vectors are taken as unit length, so the dot product is the cosine of the angle off
        // the axis. With an angle of 0.5 the limit is about 0.878: a target straight ahead gives 1
        // and stays, one directly to the side gives 0 and is dropped.
        if (DotProduct(n, direction) < c) continue;
        KedoObject* hit = nullptr;
        KedoVector3 normal;
        // Counts only if the ray meets the candidate itself; another object in between ends up in
        // hit instead.
        physics->RayHit(GetOwner(), &hit, origin, candidate->GetPosition(), normal);
        // What confusion would do to the selected objects is not defined: they are only counted.
        if (hit == candidate) ++mSelected;
    }
    return mSelected;
}
