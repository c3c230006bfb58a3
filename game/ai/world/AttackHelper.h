// The targeting and trigger logic every unit task runs once per update: it keeps a target (given by
// an order, or chosen among the enemies or a team's members and re-evaluated every 2 to 3 s), the
// point of it aimed at, whether that point can be hit, and decides the owner's primary and secondary
// triggers, thinning a team's fire over its members. It holds handles, never references.
#pragma once

#include "engine/core/KedoVector.h"
#include "game/ai/world/Rv_Controller.h"

class GameObject;
class KedoObject;
class Team;

class AttackHelper {
public:
    explicit AttackHelper(Rv_Controller* owner);
    // Every field back to its start (the owner stays).
    void Reset();

    void SetTeamTarget(const Team* team);
    // A target that is never re-chosen; one that is neutral when given stays until it is a friend.
    void SetPermanentTarget(const GameObject* object);
    void SetPermanentSubTarget(KedoObject* object);
    GameObject* GetTarget() const {
        // Nothing an update does kills or makes objects other than its own unit, so within one the
        // handle's answer stays.
        const unsigned int serial = owner ? owner->GetUpdateSerial() : 0;
        if (serial != 0 && serial == lookedUpIn && targetHandle == lookedUpHandle) return lookedUp;
        return LookUpTarget(serial);
    }
    KedoObject* GetSubTarget() const;
    const KedoVector3& GetAimVector() const { return aimVector; }
    float GetTolerance1() const { return tolerance1; }

    void UpdateTarget();
    // Whether the sub-target can be hit; hands it to the owner as its target.
    bool Aim();
    // Sets the owner's triggers; call only after Aim answered true.
    void Fire();

    // Allowed to fire the secondary weapon (cleared for classes that use it only on purpose).
    bool secondaryAllowed = true;

private:
    GameObject* Me() const;
    // The periodic look at the target (kept, dropped, or chosen afresh), every 2 to 3 s: out of the
    // line of the update, which runs for every unit every turn.
    [[gnu::noinline]] GameObject* Reevaluate(GameObject* me, GameObject* t, float now);
    [[gnu::noinline]] KedoObject* ChooseSubTarget(GameObject* t) const;
    GameObject* LookUpTarget(unsigned int serial) const;

    Rv_Controller* owner;
    bool permanentTarget = false;
    bool permanentSubTarget = false;
    int targetHandle = 0;
    int targetTeam = 0;
    KedoObject* subTarget = nullptr;
    float subTargetTime = -100.0f;
    float nextEvaluation = -100.0f;
    float lastShotReaction = -100.0f;
    bool ableToHit = false;
    float nextHitTest = -100.0f;
    float lastHittable = 0.0f;
    bool hadTarget = true;
    KedoVector3 aimVector{0.0f, 0.0f, 0.0f};
    float tolerance1 = 0.2f;
    float tolerance2 = 0.2f;
    bool primaryFired = false;
    bool neutralTarget = false;
    // The sub-target's point as Aim last found it, for Fire in the same update of the owner.
    KedoVector3 aimPoint{0.0f, 0.0f, 0.0f};
    const KedoObject* aimPointOf = nullptr;
    unsigned int aimPointIn = 0;
    // The target's look-up, asked several times in one update of the owner, is made once in it.
    mutable int lookedUpHandle = 0;
    mutable unsigned int lookedUpIn = 0;
    mutable GameObject* lookedUp = nullptr;
};
