// How teams treat one another: 0 neutral, 1 friend, 2 enemy. (Stand-in: the table as every mission
// starts it, each team its own friend and teams 1 and 2 enemies; scripts cannot change it yet.)
#pragma once

#include "game/objects/GameObject.h"

constexpr int kTeamCount = 32;

constexpr int GetAffiliation(int teamA, int teamB) {
    if (teamA < 0 || teamA >= kTeamCount || teamB < 0 || teamB >= kTeamCount) return 0;
    if (teamA == teamB) return 1;
    return (teamA == 1 && teamB == 2) || (teamA == 2 && teamB == 1) ? 2 : 0;
}

// Whether the table makes b an enemy of a.
inline bool IsMyEnemy(const GameObject* a, const GameObject* b) {
    return a && b && GetAffiliation(a->GetTeam(), b->GetTeam()) == 2;
}
