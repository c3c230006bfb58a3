// The formation kinds of a flock, fixed when the flock is made. 0, 2 and 5 compute no slots.
#pragma once

enum Formation : int {
    FORMATION_NONE = 0,
    FORMATION_WEDGE = 1,
    FORMATION_COLUMN = 3,
    FORMATION_LINE = 4,
    FORMATION_RANKS = 6,
    FORMATION_STAGGERED = 7,
    FORMATION_OFFSETS = 8,
};
