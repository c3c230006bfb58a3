// The stars: one quarter of the sky sphere filled with coloured points of 32 brightness levels,
// drawn four times turned by 90 degrees about the vertical (and mirrored below the horizon on a
// full-sphere sky) at the visibility range. Settings from the sky file's "StarsInfo" block; they
// survive new sky files and are reset only with the whole sky.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/KedoColor.h"

class FScope;
class KedoCamera;
class KedoMeshGeometry;
class SkyWriter;

struct SkyPointsInfo {
    KedoColor color;  // every star's colour; its alpha is the brightest level
    int32_t count;    // one quarter holds count * (count + 1) / 2 stars
    int32_t modulate; // 0: blended over the sky, else added
};

extern SkyPointsInfo skyPointsInfo;

class SkyPointsClass {
public:
    // The largest count whose stars a segment can still number with 16-bit indices.
    static constexpr int kMaxCount = 361;
    static constexpr int kLevels = 32;

    void Init();
    void Build();
    void Render(KedoCamera* camera);
    void Done();

    KedoMeshGeometry* GetGeometry() const { return mGeometry; }
    // Stars in one quarter for a count (0 for a count of 0 or less).
    static int PointsPerQuarter(int count) { return count > 0 ? count * (count + 1) / 2 : 0; }
    // Brightness level k (0..31) of a colour: its r, g, b with alpha from an eighth of a up to a.
    static KedoColor Level(KedoColor c, int k);

private:
    KedoMeshGeometry* mGeometry = nullptr;
    // One star's place, packed as the device takes positions.
    struct Point {
        float x, y, z;
    };
    static_assert(sizeof(Point) == 3 * sizeof(float));
    // What a build hands the video device, kept from one build to the next: the device copies it,
    // and a full sky is over a megabyte.
    std::vector<Point> mPositions;
    std::vector<uint16_t> mIndices;
};

extern SkyPointsClass skyPoints;

// A count above kMaxCount is held to it, with a message.
void ProcessStarsInfo(FScope* key);
void SaveStarsInfo(SkyWriter& file);
