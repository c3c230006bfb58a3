// The free-eye view (view 11, "FREEEYE", layer 4): the free camera, with a marker where its line of
// sight meets the world within a kilometre.
#pragma once

#include "engine/core/KedoVector.h"

class KedoCamera;

class ViewFreeEye {
public:
    static constexpr float kMarkerRange = 1000.0f;

    static void Register();
    static void Process();
    // The world lines of the aim marker at a hit point with its surface normal.
    struct Marker {
        KedoVector3 from[5];
        KedoVector3 to[5];
    };
    static Marker MakeMarker(const KedoVector3& point, const KedoVector3& normal);
    // The aim marker along the camera's view; false when nothing lies within range.
    static bool FindMarker(const KedoCamera* camera, Marker& marker);
};
