// Avoidance of ground units over the AI cell grid: slows to three quarters of its speed while a
// blocked cell lies within braking distance ahead, and slides along walls and away from cliffs read
// from the eight cells around the unit.
#pragma once

#include "game/ai/world/Rv_Avoid.h"

class Rv_GroundAvoid : public Rv_Avoid {
public:
    // Grid directions: 0 +z, 1 +x, 2 -z, 3 -x; adding 1 turns from +z toward +x.
    using DirType = int;

    explicit Rv_GroundAvoid(Rv_Controller* controller) : Rv_Avoid(controller) {}

    bool Update(const KedoVector3& toGoal, const KedoVector3& goal, int flags, GameObject* target) override;
    // A ray over the grid for the controller's footprint; the other flags and the target play no
    // part.
    bool LookAheadStatic(const KedoVector3& position, const KedoVector3& direction, float distance, int flags,
                         GameObject* target) const override;
    // The wall and cliff force from the eight surrounding cells; true when one applies.
    bool AddCliffForce(const KedoVector3& goal, float goalDistanceSq, const KedoVector3& pull,
                       KedoVector3* force) const;

    static bool sDetermineWallForce(unsigned int blocked, unsigned int mustBeBlocked,
                                    unsigned int mustBeClear, DirType turn, DirType heading,
                                    const GameObject* unit, KedoVector3* force);
};
