// The war world's mission script: it forms each army's walkers and hover raiders into four flocks,
// one in every formation the AI has between the two armies (wedge, column, ranks, staggered, line,
// offsets), opens the walkers' flocks out to a wider spacing, and sends every flock along its lane
// of its army's path toward the other army. Everything else fights as its controller chooses.
#pragma once

#include "game/ai/world/formations/Formation.h"
#include "game/missions/ScriptFeature.h"

class WarScript : public SPMission {
public:
    static constexpr int kFlocks = 8;
    static constexpr int kFlockMembers = 6; // at most

    // One flock: the army's prefix and the unit kind its members are named after ("blue_walker" and
    // members first..first+count-1), its formation and spacing factor, and the path it follows.
    struct Plan {
        const char* unit;
        int first;
        int count;
        Formation formation;
        float separation;
        const char* path;
    };
    static const Plan kPlans[kFlocks];

    WarScript();
    void Setup() override;
    void Execute() override;

    // The team numbers of the flocks of the latest set-up, in kPlans' order (0 where the flock
    // could not be made), and their members' handles (0 where a unit was missing).
    static inline int sFlocks[kFlocks] = {};
    static inline int sMembers[kFlocks][kFlockMembers] = {};
    // The script's steps so far in the running mission.
    static inline int sSteps = 0;

private:
    int handles[kFlocks];
    int counters[1];
};

// The script table's factory for WarScript.
DLLBase* BuildWarScript();
