// Guarding a point or an object: the unit wanders at half speed around the guarded place, taking a
// new spot on a circle every 10 s, faces outward (or toward a moving object it escorts), and drives
// back along a planned path when it strays beyond its leash. It fires at enemies it can hit on the
// way but never chases them. Guarding an object ends when the object is gone.
#pragma once

#include "game/ai/world/tasks/Rv_Task.h"

class Rv_DefenseTask : public Rv_Task {
public:
    Rv_DefenseTask(Rv_Controller* owner, const KedoVector3& point);
    Rv_DefenseTask(Rv_Controller* owner, GameObject* object);
    ~Rv_DefenseTask() override;

    const KedoVector3& GetWanderDestination() const { return wanderDestination; }
    // The wander circle's and the leash's radii: 30 and 60 m beyond the two units' sizes.
    float GetWanderRadius() const;
    float GetLeashRadius() const;
    KedoVector3 GetGuardedPlace() const;

protected:
    void InitState() override;
    void CleanState() override;
    void DoState() override;
    void DoWander();

private:
    GameObject* Guarded() const;
    float Radii() const;

    bool guardObject;
    KedoVector3 guardedPoint{0.0f, 0.0f, 0.0f};
    KedoVector3 wanderDestination{0.0f, 0.0f, 0.0f};
};
