// What obstacle avoidance asks of the AI's targeting and affiliation queries: static objects by
// kind code, group membership by the AI data's group number, the unit's half width from its
// collision radius and its look-ahead from its braking distance.
#pragma once

#include "engine/core/KedoVector.h"

class GameObject;
class KedoObject;

// Buildings and the other static kind (codes 4 and 5).
bool gIsStatic(const KedoObject* object);
// Everything else that is a game object.
bool gIsDynamic(const KedoObject* object);
// Both belong to one group (the same group number above 0).
bool gAreSameGroup(const GameObject* a, const KedoObject* b);
// The unit's collision radius and a metre of room.
float gGetEffectiveHalfWidth(const GameObject* unit);
float gGetLookAheadDist(const GameObject* unit, float speed);
// The vector turned by degrees about the vertical axis (from +z toward +x).
KedoVector3 gRotate(const KedoVector3& v, float degrees);
