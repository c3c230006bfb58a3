// Segment and sphere tests against one convex planar polygon, as the polygon-soup collision and the
// sphere sweep call them per polygon.
//
// A polygon is indexCount vertex indices into vertices, a float array whose vertices are strideBytes
// apart and start with x, y, z. Its plane and facing come from its first three vertices; the front is
// the side from which they run counter-clockwise.
#pragma once

#include "engine/core/KedoVector.h"

// Whether the segment p0-p1 crosses the polygon from its front side (p0 in front, p1 behind or on the
// plane). On a hit, t is the segment parameter of the crossing (0 at p0, 1 at p1) and normal the
// polygon's plane normal, not normalised. The float argument has no effect.
bool KedoRayPolygonIntersect(const KedoVector3& p0, const KedoVector3& p1, float, const int* indices,
                             int indexCount, const float* vertices, int strideBytes, float& t,
                             KedoVector3& normal);

// Whether the polygon comes within radius of centre, seen from its front side; on success closest is
// the polygon's nearest point to centre. A centre behind the plane never touches, however close.
bool KedoPointToPolygonDistance(const KedoVector3& centre, const int* indices, int indexCount,
                                const float* vertices, int strideBytes, float radius, KedoVector3& closest);
