#include "bench/WarScript.h"

#include "game/missions/utility/MissionUtility.h"

#include <cstdio>

namespace {

// The offsets flock's members: a shallow V opening behind the leader.
const Vector kOffsets[WarScript::kFlockMembers] = {
    {0.0f, 0.0f, 0.0f},    {-9.0f, 0.0f, 6.0f},  {9.0f, 0.0f, 6.0f},
    {-18.0f, 0.0f, 12.0f}, {18.0f, 0.0f, 12.0f}, {0.0f, 0.0f, 12.0f},
};

} // namespace

// Blue (team 1) comes north along its lanes, red (team 2) south along its own. The walkers are
// small for their pace: their flocks open out to several times the usual spacing.
const WarScript::Plan WarScript::kPlans[kFlocks] = {
    {"blue_hover", 1, 5, FORMATION_WEDGE, 1.0f, "blue_lane1"},
    {"blue_hover", 6, 5, FORMATION_COLUMN, 1.0f, "blue_lane4"},
    {"blue_walker", 1, 6, FORMATION_RANKS, 3.0f, "blue_lane2"},
    {"blue_walker", 7, 6, FORMATION_STAGGERED, 4.0f, "blue_lane3"},
    {"red_hover", 1, 5, FORMATION_WEDGE, 1.0f, "red_lane4"},
    {"red_hover", 6, 5, FORMATION_COLUMN, 1.0f, "red_lane1"},
    {"red_walker", 1, 6, FORMATION_LINE, 2.5f, "red_lane3"},
    {"red_walker", 7, 6, FORMATION_OFFSETS, 3.0f, "red_lane2"},
};

WarScript::WarScript() {
    handleList = handles;
    handleCount = kFlocks;
    intList = counters;
    intCount = 1;
}

void WarScript::Setup() {
    using MU = MissionUtility;
    sSteps = 0;
    for (int f = 0; f < kFlocks; ++f) {
        const Plan& plan = kPlans[f];
        int* members = sMembers[f];
        for (int i = 0; i < kFlockMembers; ++i) {
            char label[32];
            std::snprintf(label, sizeof label, "%s%d", plan.unit, plan.first + i);
            members[i] = i < plan.count ? MU::GetHandle(label) : 0;
        }
        const int flock = MU::CreateFlock(members[0], plan.formation);
        for (int i = 1; i < plan.count; ++i) {
            if (plan.formation == FORMATION_OFFSETS)
                MU::AddFlockMember(flock, members[i], kOffsets[i]);
            else
                MU::AddFlockMember(flock, members[i]);
        }
        MU::SetFlockSeparation(flock, plan.separation);
        MU::Goto(flock, plan.path, true);
        handles[f] = sFlocks[f] = flock;
    }
}

void WarScript::Execute() {
    sSteps = ++counters[0];
}

DLLBase* BuildWarScript() {
    return new WarScript;
}
