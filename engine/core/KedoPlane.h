// A plane as a normal and a distance: a point p is on its inside when n.p + d >= 0.
#pragma once

struct KedoPlane {
    float x, y, z; // the normal
    float d;

    // The normal is left unset.
    KedoPlane() : d(0.0f) {}
};

static_assert(sizeof(KedoPlane) == 16);
