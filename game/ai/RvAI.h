// How teams treat one another: 0 neutral, 1 friend, 2 enemy. (Stand-in: the table as every mission
// starts it, each team its own friend and teams 1 and 2 enemies; scripts cannot change it yet.)
#pragma once

constexpr int kTeamCount = 32;

constexpr int GetAffiliation(int teamA, int teamB) {
    if (teamA < 0 || teamA >= kTeamCount || teamB < 0 || teamB >= kTeamCount) return 0;
    if (teamA == teamB) return 1;
    return (teamA == 1 && teamB == 2) || (teamA == 2 && teamB == 1) ? 2 : 0;
}
