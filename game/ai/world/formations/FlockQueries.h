// What the formation controllers and their followers ask of units.
#pragma once

#include "engine/core/KedoVector.h"

class GameObject;
class KedoObject;

// Whether the object's AI record names a group (1 or above) that is a formation flock, which then
// holds it in formation.
bool gIsInFormation(const KedoObject* object);
// The larger horizontal extent of the object's dimensions; 0 for none.
float gGetVisualRadius(const KedoObject* object);
// Whether a flying follower that cannot fly backward has already passed its slot while flying the
// leader's way (the slot behind it, less than 300 away horizontally); the slot then becomes its own
// position. False, and the slot unchanged, otherwise.
bool gFlyerAdjustSlotPos(const GameObject* me, const GameObject* leader, KedoVector3* slot);
