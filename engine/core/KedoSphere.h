// The engine's bounding volume: an oriented box (unit axes in rows 0 to 2, centre in row 3, half-extents
// in size) with the radius of the sphere that encloses it.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"

class KedoCamera;

class KedoSphere : public KedoMatrix {
public:
    KedoVector3 size; // half-extents along the three axes
    float radius;     // length of size

    constexpr KedoSphere() : size(0.0f, 0.0f, 0.0f), radius(0.0f) {}

    // Replaces the axes and centre only; copying a sphere copies all of it.
    KedoSphere& operator=(const KedoMatrix& m) {
        KedoMatrix::operator=(m);
        return *this;
    }

    // Fits the box and sphere to count points of three floats, strideBytes apart. The axes are the
    // principal axes of the points unless axes is given, in which case its rows 0 to 2 are used.
    void SetDimensions(const float* points, int strideBytes, int count, const KedoMatrix* axes);

    // Whether the segment p0-p1 meets the box (separating-axis test).
    bool RayBoxTest(const KedoVector3& p0, const KedoVector3& p1) const;
    // The segment parameter (0 at p0, 1 at p1) where the line from p0 towards p1 enters the box, with
    // the entry face's normal in the box's own axes; 1.1 and normal untouched when it does not enter at
    // or after p0. The result is not limited to 1: callers compare it with their own bound.
    float RayBoxHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const;

    // Draws the box's twelve edges in one colour, placed by this box's matrix times world. Nothing is
    // drawn until the renderer has registered its line drawing.
    void DebugRender(const KedoCamera* camera, const KedoMatrix& world, KedoColor colour) const;

    // What the box drawing needs of the renderer, which this library does not link: one indexed
    // line list (eight corners, twelve edges as index pairs) placed by the drawing matrix.
    using LineListDrawer = void (*)(const KedoCamera* camera, const KedoMatrix& drawing,
                                    const KedoVector3 (&corners)[8], const uint16_t (&edges)[24],
                                    KedoColor colour);
    static void SetDebugDrawer(LineListDrawer drawer);
};

extern const KedoSphere identitySphere;

namespace InternalSphere {

// Sets the sphere's matrix to the principal axes of the points, each weighted component by component,
// and returns the variances along them in eigenvalues.
void Statistics(KedoSphere& sphere, KedoVector3& eigenvalues, KedoVector3& weights, const float* points,
                int strideFloats, int count);
// The extents of the points projected on the three axis rows; with no points, min stays at 1e10 and
// max at -1e10 on every axis.
void BoundingBox(const KedoMatrix& axes, const float* points, int strideFloats, int count, KedoVector3& min,
                 KedoVector3& max);

} // namespace InternalSphere
