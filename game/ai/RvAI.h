// How teams treat one another, and the record of hits the AI reads. The alliance table says, for
// each of the 32 teams, how it treats each other team: 0 neutral, 1 friend, 2 enemy. The table is
// not symmetric by itself: the two-way setters write both halves. Team numbers outside 0..31 name
// no row: they read as neutral and setting them changes nothing.
#pragma once

class GameObject;
class GameObjectClass;

constexpr int kTeamCount = 32;

enum Affiliation : int { kNeutral = 0, kFriend = 1, kEnemy = 2 };

// Every team its own friend, every other pair neutral, then teams 1 and 2 enemies both ways: the
// table every mission starts with.
void gResetAlliances();

// The table itself, for the inline reads; written only through the setters below.
extern int gTeamAlliances[kTeamCount][kTeamCount];

// How team a treats team b. Asked of every candidate of every enemy search, hence inline.
inline int GetAffiliation(int teamA, int teamB) {
    return unsigned(teamA) < unsigned(kTeamCount) && unsigned(teamB) < unsigned(kTeamCount)
               ? gTeamAlliances[teamA][teamB]
               : kNeutral;
}
inline bool IsMyEnemy(int teamA, int teamB) {
    return GetAffiliation(teamA, teamB) == kEnemy;
}

// Both halves of the pair.
void gSetEnemies(int teamA, int teamB);
void gSetAlliance(int teamA, int teamB);
void gSetNeutral(int teamA, int teamB);
// How a treats b only.
void gSetEnemiesOneWay(int teamA, int teamB);
void gSetAllianceOneWay(int teamA, int teamB);
void gSetNeutralOneWay(int teamA, int teamB);

// Every hit of a bullet, melee weapon, thrown object or stream reports itself here. A damaging hit
// names the shooter as the victim's last attacker (and, when the shooter's team is the victim's
// enemy, the time of the last enemy hit) and the victim as the shooter's last victim; any hit by a
// player's unit, even without damage, refreshes the victim's player shot time.
void gSetShotData(GameObject* victim, GameObject* shooter, const GameObjectClass* shotClass, float damage);
