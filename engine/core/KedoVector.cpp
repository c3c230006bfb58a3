// Bounds of strided point arrays.
#include "engine/core/KedoVector.h"

void GetMinMax(KedoVector3& min, KedoVector3& max, const float* points, int strideBytes, int count) {
    // An empty array has no first point to start from; reading one would run past the caller's data.
    if (count < 1) return;
    max = KedoVector3(points[0], points[1], points[2]);
    min = max;
    const int stride = strideBytes / 4;
    const float* p = points;
    for (int i = 1; i < count; ++i) {
        p += stride;
        if (p[0] < min.x) min.x = p[0];
        if (p[1] < min.y) min.y = p[1];
        if (p[2] < min.z) min.z = p[2];
        if (p[0] > max.x) max.x = p[0];
        if (p[1] > max.y) max.y = p[1];
        if (p[2] > max.z) max.z = p[2];
    }
}
