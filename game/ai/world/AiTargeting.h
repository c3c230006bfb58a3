// The AI's shared targeting, aiming and geometry helpers: handles, enemy choice, reach tests, the
// unit-frame direction to a point, steering toward it, and the radii and closest points the tasks
// measure with. Distances are horizontal (x, z) and compared squared unless a function says so.
#pragma once

#include "game/ai/world/formations/BroadcastCommand.h"

#include <cstdint>

#include "engine/core/KedoVector.h"

class GameObject;
class KedoObject;
class Path;
class Rv_Controller;
class Team;
class TeamController;
class WeaponClass;
struct CmdInfo;

// The live object with physics that a handle (sequence number) names, or null; 0 names nothing.
GameObject* gGetPointer(int handle);
// An object's handle, 0 for null.
int gGetHandle(const GameObject* object);

// The team registered under the number, or null.
Team* gGetTeamPointer(int number);
// The team of the object's group, or null.
Team* gGetTeam(const KedoObject* object);

// The teams the team treats as enemy, a bit each (team t is bit t), for the range query that lists
// only them.
uint32_t gEnemyTeams(int team);
// The nearest object (horizontally) within the controller's enemy range that the unit's team
// treats as enemy and the controller finds suitable; the first found wins ties.
GameObject* gGetClosestEnemy(Rv_Controller* controller);
// The enemy that hit the unit within the last second while it stays in range, else the closest.
GameObject* gChooseAttackTarget(Rv_Controller* controller);
// The member of the team nearest to me; null for an empty team.
GameObject* gChooseClosest(const GameObject* me, const Team* team);
// The class of a weapon object; null for none.
const WeaponClass* gGetWeaponClass(const KedoObject* weapon);
// The square of the smallest of the engage range, the maximum primary firing range and the primary
// weapon's own range; 0 for a controller without a primary weapon.
float gGetMaxAttackRangeSq(const GameObject* me, const Rv_Controller* controller);

// The unit vector to the point in the object's own frame (x right, y up, z forward); a point at
// the object's own position counts as straight ahead.
bool gCalculateTargetInfo(const KedoObject* object, const KedoVector3& point, KedoVector3& out);
// The same measured from the weapon's mount (from the unit itself for a melee weapon).
bool gCalculateWeaponTargetInfo(const GameObject* me, const KedoObject* weapon, const KedoVector3& point,
                                KedoVector3& out);
// Steers the unit's controller toward a direction of gCalculateTargetInfo.
void gAimAt(GameObject* unit, const KedoVector3& direction);
// Whether the unit's primary weapon can reach and hit the target now.
bool gAbleToHit(const GameObject* me, const KedoObject* target);
// No throttle, strafe or steer; the pitch eases off.
void gDoStationary(Rv_Controller* controller);
void gDoCoast(Rv_Controller* controller);

// The larger horizontal half extent of the object's collision box.
float gGetCollisionRadius(const KedoObject* object);
// How far short of b a unit a stops: twice its own effective half width plus b's.
float gGetApproachOffset(const GameObject* a, const GameObject* b);
// Whether the object stands on the ground (crafts, walkers and people that do not fly).
bool gOnGround(const GameObject* object);
// The point of segment a-b nearest to p, horizontally; y is 0.
KedoVector3 gGetClosestPointXZ(const KedoVector3& a, const KedoVector3& b, const KedoVector3& p);
// The point of the closed path nearest to p (y is 0), with the number of its segment's end point.
KedoVector3 gGetClosestPointXZ(const Path* path, const KedoVector3& p, int* index);
// Horizontal distance squared. Inline: the units' tasks ask it many times in every update.
inline float gDistSqXZ(const KedoVector3& a, const KedoVector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Team broadcasts (BroadcastCommand, BroadcastStopCommand) live with the teams.
