// Segment-polygon and sphere-polygon tests.
#include "engine/core/KedoIntersect.h"

namespace {

KedoVector3 Vertex(const float* vertices, int strideFloats, int index) {
    const float* p = vertices + index * strideFloats;
    return {p[0], p[1], p[2]};
}

// Whether the point a + w lies in the triangle a, a + e1, a + e2. u and v are the barycentric weights
// of e2 and e1 scaled by the Gram determinant (e1.e1)(e2.e2) - (e1.e2)^2, which saves two divisions.
bool InTriangle(const KedoVector3& e1, const KedoVector3& e2, const KedoVector3& w) {
    const float e1e1 = DotProduct(e1, e1), e2e2 = DotProduct(e2, e2), e1e2 = DotProduct(e1, e2);
    const float e1w = DotProduct(e1, w), e2w = DotProduct(e2, w);
    const float u = e2w * e1e1 - e1w * e1e2;
    const float v = e1w * e2e2 - e2w * e1e2;
    return u >= 0.0f && v >= 0.0f && u + v <= e1e1 * e2e2 - e1e2 * e1e2;
}

} // namespace

bool KedoRayPolygonIntersect(const KedoVector3& p0, const KedoVector3& p1, float, const int* indices,
                             int indexCount, const float* vertices, int strideBytes, float& t,
                             KedoVector3& normal) {
    const int stride = strideBytes / 4;
    const KedoVector3 a = Vertex(vertices, stride, indices[0]);
    const KedoVector3 b = Vertex(vertices, stride, indices[2]);
    const KedoVector3 c = Vertex(vertices, stride, indices[1]);
    const KedoVector3 e1 = b - a;
    const KedoVector3 e2 = c - a;
    const KedoVector3 n = CrossProduct(e2, e1);
    const KedoVector3 d = p0 - p1;
    // Measured from p1 towards p0: the plane lies a fraction num/den of the way. A segment running
    // parallel (den 0) or from behind (den < 0) is ignored, as is one that stops short of the plane.
    const float den = DotProduct(n, d);
    const float num = DotProduct(n, a - p1);
    if (!(den > 0.0f && num >= 0.0f && num <= den)) return false;
    const float s = num / den;
    const KedoVector3 hit = p1 + d * s;
    bool inside = InTriangle(e1, e2, hit - a);
    // The rest of a convex polygon is the fan of triangles a, vertex k-1, vertex k.
    for (int k = 3; !inside && k < indexCount; ++k) {
        const KedoVector3 f1 = Vertex(vertices, stride, indices[k - 1]) - a;
        const KedoVector3 f2 = Vertex(vertices, stride, indices[k]) - a;
        const float gram = DotProduct(f1, f1) * DotProduct(f2, f2) - DotProduct(f1, f2) * DotProduct(f1, f2);
        // A degenerate triangle would accept its whole line.
        if (!(gram > 0.0f)) continue;
        inside = InTriangle(f1, f2, hit - a);
    }
    if (!inside) return false;
    t = 1.0f - s;
    normal = n;
    return true;
}

bool KedoPointToPolygonDistance(const KedoVector3& centre, const int* indices, int indexCount,
                                const float* vertices, int strideBytes, float radius, KedoVector3& closest) {
    const int stride = strideBytes / 4;
    const KedoVector3 v0 = Vertex(vertices, stride, indices[0]);
    const KedoVector3 v1 = Vertex(vertices, stride, indices[1]);
    const KedoVector3 v2 = Vertex(vertices, stride, indices[2]);
    const KedoVector3 n = CrossProduct(v1 - v0, v2 - v1);
    const float nn = DotProduct(n, n);
    // Collinear first vertices give no plane to measure against; without this the projection below
    // divides 0 by 0 and a NaN point would be reported as touching.
    if (!(nn > 0.0f)) return false;
    // h is the height above the plane times |n|, so the radius test compares h^2 with |n|^2 r^2.
    const float h = DotProduct(n, centre - v0);
    const float radiusSq = radius * radius;
    if (h < 0.0f || h * h > nn * radiusSq) return false;
    const KedoVector3 q = centre - n * (h / nn);

    auto within = [&](const KedoVector3& point) {
        closest = point;
        const KedoVector3 gap = centre - point;
        return DotProduct(gap, gap) <= radiusSq;
    };
    // Walk the edges vi -> vi+1. a < 0: q lies before the edge's start; b < 0: past its end.
    float firstA = 0.0f, previousB = 0.0f;
    for (int i = 0; i < indexCount; ++i) {
        const KedoVector3 vi = Vertex(vertices, stride, indices[i]);
        const KedoVector3 vj = Vertex(vertices, stride, indices[(i + 1) % indexCount]);
        const KedoVector3 e = vj - vi;
        const float a = DotProduct(e, q - vi);
        const float b = -DotProduct(e, q - vj);
        // n x e points into the polygon, so a negative product puts q outside this edge.
        if (a >= 0.0f && b >= 0.0f && DotProduct(CrossProduct(n, e), q - vi) < 0.0f) {
            return within(vi + e * (a / DotProduct(e, e)));
        }
        if (i == 0) {
            firstA = a;
        } else if (previousB <= 0.0f && a <= 0.0f) {
            return within(vi); // past the end of the previous edge and before this one: the corner
        }
        previousB = b;
    }
    if (previousB <= 0.0f && firstA <= 0.0f) return within(v0);
    closest = q;
    return true;
}
