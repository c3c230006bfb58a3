// AI data of a unit. (Stand-in: the team link and the list of target points.)
#pragma once

#include <vector>

class KedoObject;

struct Rv_AiData {
    // The number of the group that claims the unit; 0 or less when none.
    int teamLink = 0;
    // The nodes of the unit that are aimed at instead of its centre, in the order the unit builder
    // found them (not referenced: they are nodes of the unit itself).
    std::vector<KedoObject*> targetPoints;
};
