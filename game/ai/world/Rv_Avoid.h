// Every AI unit's obstacle avoidance: offered the destination before the unit steers itself, it
// either leaves the steering to the caller (false) or writes the controller's four vehicle controls
// itself (true).
//
// Flags: 1 no avoidance (ground) or static objects are no obstacles (flying); 2 dynamic objects are
// no obstacles; 4 objects of the unit's own team are no obstacles.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class GameObject;
class KedoObject;
class Rv_Controller;

class Rv_Avoid : public KedoUnknown {
public:
    KEDO_TYPE(Rv_Avoid, KedoUnknown)

    explicit Rv_Avoid(Rv_Controller* controller);

    virtual bool Update(const KedoVector3& toGoal, const KedoVector3& goal, int flags,
                        GameObject* target) = 0;
    // True when the way ahead is clear. The base answers blocked.
    virtual bool LookAheadStatic(const KedoVector3& position, const KedoVector3& direction, float distance,
                                 int flags, GameObject* target) const;
    // Whether a hit object is passed through rather than counted as an obstacle.
    bool ContinueCasting(const KedoObject* obstacle, int flags, const GameObject* target) const;

    Rv_Controller* GetController() const { return mController; }
    GameObject* GetUnit() const { return mUnit; }

protected:
    Rv_Controller* mController;
    GameObject* mUnit;
};
