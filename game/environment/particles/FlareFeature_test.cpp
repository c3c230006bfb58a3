// Flares and prop halos: how bright they are by distance and by how squarely the camera looks at
// them.
#include "game/environment/particles/FlareFeature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The camera at the origin looking along +z; a light at `distance` whose direction from the eye
// makes the given cosine with the view.
KedoVector3 At(float distance, float facingDot) {
    const float side = std::sqrt(std::max(0.0f, 1.0f - facingDot * facingDot));
    return KedoVector3(side * distance, 0.0f, facingDot * distance);
}

} // namespace

TEST(FlareFeatureTest, AFlareFadesOverTheLastFifthOfItsRangeAndNeedsTheCameraToFaceIt) {
    const KedoVector3 eye(0.0f, 0.0f, 0.0f), front(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* what;
        float distance, facingDot;
        bool drawn;
        float intensity;
    } cases[] = {
        {"straight ahead, near", 20.0f, 1.0f, true, 0.75f},
        {"at 90 % of the range: half faded", 90.0f, 1.0f, true, 0.375f},
        {"at the range", 100.0f, 1.0f, false, 0.0f},
        {"beyond the range", 150.0f, 1.0f, false, 0.0f},
        {"at a facing dot of 0.8", 20.0f, 0.8f, false, 0.0f},
        {"at a facing dot of 0.9", 20.0f, 0.9f, true, 0.75f * 0.6f},
        {"at a facing dot of 0.9667: full", 20.0f, 0.9667f, true, 0.75f},
        {"behind the camera", 20.0f, -1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        float intensity = -1.0f;
        KedoVector3 point;
        const KedoVector3 light = At(c.distance, c.facingDot);
        EXPECT_EQ(FlareFeature::FlareIntensity(eye, front, light, 100.0f, intensity, point), c.drawn)
            << c.what;
        if (!c.drawn) continue;
        EXPECT_NEAR(intensity, c.intensity, 1e-3f) << c.what;
        // Drawn a little nearer the eye than the light, on the line to it.
        const float along = DotProduct(point, light) / DotProduct(light, light);
        EXPECT_LE(along, 1.0f) << c.what;
        EXPECT_GT(along, 0.0f) << c.what;
    }
}

TEST(FlareFeatureTest, APropHaloFadesInPastItsNearDistanceAndOutBeforeItsFar) {
    const KedoVector3 eye(0.0f, 0.0f, 0.0f), front(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* what;
        float distance, facingDot;
        bool drawn;
        float intensity;
    } cases[] = {
        {"at the near distance", 70.0f, 1.0f, false, 0.0f},
        {"nearer than it", 40.0f, 1.0f, false, 0.0f},
        {"35 m past it: half faded in", 105.0f, 1.0f, true, 0.375f},
        {"70 m past it: full", 140.0f, 1.0f, true, 0.75f},
        {"at 90 % of the span past it: half faded out", 70.0f + 0.9f * 930.0f, 1.0f, true, 0.375f},
        {"at the far distance past it", 1070.0f, 1.0f, false, 0.0f},
        {"far off the view direction", 140.0f, 0.3f, false, 0.0f},
    };
    for (const Case& c : cases) {
        float intensity = -1.0f;
        KedoVector3 point;
        EXPECT_EQ(FlareFeature::HaloIntensity(eye, front, At(c.distance, c.facingDot), 70.0f, 1000.0f,
                                              intensity, point),
                  c.drawn)
            << c.what;
        if (c.drawn) {
            EXPECT_NEAR(intensity, c.intensity, 1e-3f) << c.what;
        }
    }
}
