// AI data of a unit. (Stand-in: the team link only.)
#pragma once

struct Rv_AiData {
    // The number of the group that claims the unit; 0 or less when none.
    int teamLink = 0;
};
