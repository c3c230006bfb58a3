// Avoidance of fliers: every sixth update rays are cast ahead; when something is in the way the
// flier climbs over it until it has risen more than half its set altitude, then cruises at least
// 30 m before handing control back. Fliers built one after the other test on different updates.
#pragma once

#include "game/ai/world/Rv_Avoid.h"

class Rv_FlyAvoid : public Rv_Avoid {
public:
    enum State { kClear = 0, kClimbing = 1, kCruising = 2 };

    explicit Rv_FlyAvoid(Rv_Controller* controller);

    bool Update(const KedoVector3& toGoal, const KedoVector3& goal, int flags, GameObject* target) override;
    bool IsObstacleAhead(int flags, GameObject* target);
    // True when clear: a ray sloping down by the set altitude, passing through what ContinueCasting
    // lets through.
    bool LookAheadInternal(const KedoVector3& position, const KedoVector3& direction, float distance,
                           int flags, GameObject* target) const;

    KedoVector3 startPoint{0.0f, 0.0f, 0.0f};
    KedoVector3 steerPoint{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    bool obstacleAhead = false;
    int updateCounter;
    int state = kClear;

    static int staggeredStart;
};
