// The area push: shoves and hurts every object in a cone in front of a point, harder the closer
// it is, and harder for a big object that faces the push with a broad side. It makes no effects and
// plays no sounds; the caller does that.
#pragma once

#include "engine/core/KedoVector.h"

class KedoObject;

// source is left out (may be null); direction is the cone's axis, of unit length; range is both the
// search radius and the fall-off distance; damage and push are their strengths at the centre. The
// last argument is not read.
void ForcePush(const KedoObject* source, const KedoVector3& origin, const KedoVector3& direction, float range,
               float halfAngle, float damage, float push, float);
