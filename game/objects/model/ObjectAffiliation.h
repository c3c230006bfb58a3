// How two units treat one another: their teams' entry in the alliance table. Two objects, either
// of them missing, are neutral.
#pragma once

#include "game/ai/RvAI.h"
#include "game/objects/model/GameObject.h"

inline int GetAffiliation(const GameObject* a, const GameObject* b) {
    return a && b ? GetAffiliation(a->GetTeam(), b->GetTeam()) : kNeutral;
}
inline bool IsMyEnemy(const GameObject* a, const GameObject* b) {
    return a && b && IsMyEnemy(a->GetTeam(), b->GetTeam());
}
inline bool IsMyFriend(const GameObject* a, const GameObject* b) {
    return a && b && GetAffiliation(a->GetTeam(), b->GetTeam()) == kFriend;
}
inline bool IsNeutralToMe(const GameObject* a, const GameObject* b) {
    return a && b && GetAffiliation(a->GetTeam(), b->GetTeam()) == kNeutral;
}
