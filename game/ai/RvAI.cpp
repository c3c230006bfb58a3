/*
 * Holds the alliance table and fills it during static initialization, so it is ready once main
 * runs. The setters all go through Set, which ignores a pair with either team out of range; the
 * two-way forms call it once per direction.
 */
#include "game/ai/RvAI.h"

int gTeamAlliances[kTeamCount][kTeamCount];

namespace {

bool InTable(int team) {
    return team >= 0 && team < kTeamCount;
}

void Set(int a, int b, int value) {
    if (InTable(a) && InTable(b)) gTeamAlliances[a][b] = value;
}

struct InitialTable {
    InitialTable() { gResetAlliances(); }
} gInitialTable;

} // namespace

void gResetAlliances() {
    for (int a = 0; a < kTeamCount; ++a) {
        for (int b = 0; b < kTeamCount; ++b) gTeamAlliances[a][b] = a == b ? kFriend : kNeutral;
    }
    // Must follow the loop, which would otherwise turn the pair back to neutral.
    gSetEnemies(1, 2);
}

void gSetEnemies(int a, int b) {
    Set(a, b, kEnemy);
    Set(b, a, kEnemy);
}
void gSetAlliance(int a, int b) {
    Set(a, b, kFriend);
    Set(b, a, kFriend);
}
void gSetNeutral(int a, int b) {
    Set(a, b, kNeutral);
    Set(b, a, kNeutral);
}
void gSetEnemiesOneWay(int a, int b) {
    Set(a, b, kEnemy);
}
void gSetAllianceOneWay(int a, int b) {
    Set(a, b, kFriend);
}
void gSetNeutralOneWay(int a, int b) {
    Set(a, b, kNeutral);
}
