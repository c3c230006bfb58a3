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

// Whether the table makes b a friend of a.
inline bool IsMyFriend(const GameObject* a, const GameObject* b) {
    return a && b && GetAffiliation(a->GetTeam(), b->GetTeam()) == 1;
}
// Whether the table makes b an enemy of a.
inline bool IsMyEnemy(const GameObject* a, const GameObject* b) {
    return a && b && GetAffiliation(a->GetTeam(), b->GetTeam()) == 2;
}

// What a hit tells the AI of its victim and its shooter. (Stand-in: the AI does not read it yet, so
// the last report is only kept; nothing is referenced.)
struct ShotData {
    const GameObject* victim = nullptr;
    const GameObject* shooter = nullptr;
    const GameObjectClass* ordnance = nullptr;
    float damage = 0.0f;
    int reports = 0;
};
inline ShotData gLastShotData;
inline void gSetShotData(GameObject* victim, GameObject* shooter, const GameObjectClass* ordnance,
                         float damage) {
    gLastShotData.victim = victim;
    gLastShotData.shooter = shooter;
    gLastShotData.ordnance = ordnance;
    gLastShotData.damage = damage;
    ++gLastShotData.reports;
}
