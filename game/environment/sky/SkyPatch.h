// One quarter of a unit hemisphere as the dome-like sky layers build it: 24 rings from the pole
// to the horizon, ring r holding r + 1 vertices (325 in all), 576 triangles, with the texture
// coordinates that wrap a texture four times round and run from the top down. The patch is turned
// into a segment of a geometry through the video device.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"

class KedoCamera;
class KedoGeometry;
class KedoMaterial;
class KedoVideo;

class SkyPatch {
public:
    static constexpr int kRings = 24;
    static constexpr int kVertices = 325;
    static constexpr int kTriangles = 576;
    static constexpr int kIndices = 1728;

    struct Vertex {
        float x, y, z;
        float u, v;
        float elevation; // radians above (or below) the horizon
    };

    // Quadrant 0..3 of the upper or lower half; the texture turned by `angle` (in turns) and its v
    // scaled by vScale (0.5 on a full sphere, so v is 0.5 at the horizon).
    static void Vertices(int quadrant, bool lower, float angle, float vScale, Vertex* out);
    // The triangle list shared by every patch.
    static const uint16_t* Indices();
    // Where a dome-like layer is drawn for a camera: the unit sphere scaled to the visibility
    // range about the camera's world position.
    static KedoMatrix Placement(KedoCamera* camera);
    // Makes the segment of the patch that Vertices describes for the same quadrant, half, angle and
    // vScale (positions, diffuse and optional specular colours, one per vertex, texture coordinates
    // when textured) and adds it to the geometry; false when the device made none.
    static bool AddSegment(KedoVideo* video, KedoGeometry* geometry, KedoMaterial* material, int quadrant,
                           bool lower, float angle, float vScale, const KedoColor* diffuse,
                           const KedoColor* specular, bool textured);
};
