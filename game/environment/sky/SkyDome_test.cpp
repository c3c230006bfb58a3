#include "game/environment/sky/SkyFixture_test.h"
#include "game/environment/sky/SkyPatch.h"

#include <cmath>
#include <set>

namespace {

// Index of vertex c of ring r in a patch.
int At(int r, int c) {
    return r * (r + 1) / 2 + c;
}

} // namespace

TEST(SkyPatchTest, TrianglesCoverTheQuarterOnce) {
    const uint16_t* idx = SkyPatch::Indices();
    std::set<std::set<int>> triangles;
    for (int t = 0; t < SkyPatch::kTriangles; ++t) {
        std::set<int> tri;
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(idx[3 * t + k], SkyPatch::kVertices);
            tri.insert(idx[3 * t + k]);
        }
        ASSERT_EQ(tri.size(), 3u) << "degenerate triangle " << t;
        triangles.insert(tri);
    }
    EXPECT_EQ(triangles.size(), size_t(SkyPatch::kTriangles));
    // The first row fans from the pole; the second starts with (1, 3, 4).
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 1);
    EXPECT_EQ(idx[2], 2);
    EXPECT_EQ(idx[3], 1);
    EXPECT_EQ(idx[4], 3);
    EXPECT_EQ(idx[5], 4);
}

TEST(SkyPatchTest, VerticesLieOnTheUnitSphereWithTheHorizonLast) {
    SkyPatch::Vertex v[SkyPatch::kVertices];
    for (bool lower : {false, true}) {
        SkyPatch::Vertices(1, lower, 0.0f, 1.0f, v);
        for (const SkyPatch::Vertex& p : v) ASSERT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(v[0].y, lower ? -1.0f : 1.0f);
        EXPECT_NEAR(v[At(24, 0)].y, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(v[At(24, 0)].v, 1.0f);
        // Quadrant 1 starts at azimuth pi/2 (along +x) going up, at pi (along -z) going down.
        EXPECT_NEAR(v[At(24, 0)].x, lower ? 0.0f : 1.0f, 1e-6f);
        EXPECT_NEAR(v[At(24, 0)].z, lower ? -1.0f : 0.0f, 1e-6f);
    }
}

TEST_F(SkyTest, WithoutDomeInfoTheDomeIsBlackAndUntextured) {
    Start();
    video->segments.clear();
    Load_Sky("none.sky");
    ASSERT_EQ(video->segments.size(), 8u); // the dome's four, then the fog dome's four
    for (int s = 0; s < 4; ++s) {
        const SkySegmentCopy& seg = video->segments[s];
        EXPECT_EQ(seg.vertexCount, 325);
        EXPECT_EQ(seg.indexCount, 1728);
        EXPECT_FALSE(seg.format & KEDO_FORMAT_TEX1);
        EXPECT_TRUE(seg.uvs.empty());
        for (int i = 0; i < seg.vertexCount; ++i) {
            ASSERT_EQ(seg.diffuse[i].r | seg.diffuse[i].g | seg.diffuse[i].b, 0);
            ASSERT_EQ(seg.specular[i].r | seg.specular[i].g | seg.specular[i].b, 0);
            ASSERT_EQ(seg.diffuse[i].a, 255);
        }
    }
}

TEST_F(SkyTest, DomeAngleShiftsTheTextureAndNotTheLights) {
    Put("a0.sky",
        "DomeInfo() { Texture(\"dome.tga\"); Light(0) { Position(0.0, 20.0); Color(255.0, 0.0, 0.0); "
        "Range(1.0); Attenuation(1.0); } }");
    Put("a90.sky", "DomeInfo() { Texture(\"dome.tga\"); Angle(90.0); Light(0) { Position(0.0, 20.0); "
                   "Color(255.0, 0.0, 0.0); Range(1.0); Attenuation(1.0); } }");
    Start();
    video->segments.clear();
    Load_Sky("a0.sky");
    const SkySegmentCopy straight = video->segments[0];
    video->segments.clear();
    Load_Sky("a90.sky");
    const SkySegmentCopy turned = video->segments[0];
    ASSERT_TRUE(straight.format & KEDO_FORMAT_TEX1);
    ASSERT_EQ(straight.uvs.size(), turned.uvs.size());
    for (size_t i = 0; i < straight.uvs.size(); i += 2) {
        ASSERT_NEAR(turned.uvs[i] - straight.uvs[i], 0.25f, 1e-6f);
        ASSERT_FLOAT_EQ(turned.uvs[i + 1], straight.uvs[i + 1]);
    }
    for (int i = 0; i < 325; ++i) ASSERT_EQ(turned.diffuse[i].r, straight.diffuse[i].r);
}

TEST_F(SkyTest, ALightOverheadBrightensTheWholeDome) {
    Put("l.sky", "DomeInfo() { Light(5) { Position(0.0, 90.0); Color(255.0, 255.0, 255.0); Range(2.0); "
                 "Attenuation(1.0); } }");
    Start();
    video->segments.clear();
    Load_Sky("l.sky");
    const SkySegmentCopy& seg = video->segments[0];
    EXPECT_EQ(seg.diffuse[0].r, 255); // the zenith takes the full colour
    // The horizon lies sqrt(2) from the light: 1 - sqrt(2)/2 of it.
    const int horizon = int(255.0f * (1.0f - std::sqrt(2.0f) / 2.0f));
    for (int c = 0; c <= 24; ++c) EXPECT_NEAR(seg.diffuse[At(24, c)].g, horizon, 1);
    for (int i = 0; i < 325; ++i) ASSERT_GT(seg.diffuse[i].b, 0);
}

// Each load's dome takes the colours of its own lights, whatever dome was built before it: a lit
// dome, an unlit one, the lit one again, and one whose light differs only in its fall-off.
TEST_F(SkyTest, EachLoadsDomeTakesItsOwnLights) {
    const char* lit = "DomeInfo() { Light(3) { Position(0.0, 90.0); Color(255.0, 0.0, 0.0); Range(2.0); "
                      "Attenuation(1.0); } }";
    const char* soft = "DomeInfo() { Light(3) { Position(0.0, 90.0); Color(255.0, 0.0, 0.0); Range(2.0); "
                       "Attenuation(2.0); } }";
    Put("lit.sky", lit);
    Put("soft.sky", soft);
    Put("dark.sky", "DomeInfo() { Ambient(0.0, 0.0, 0.0); }");
    Start();
    auto load = [this](const char* name) {
        video->segments.clear();
        Load_Sky(name);
        return video->segments;
    };
    const std::vector<SkySegmentCopy> first = load("lit.sky");
    const std::vector<SkySegmentCopy> dark = load("dark.sky");
    const std::vector<SkySegmentCopy> again = load("lit.sky");
    const std::vector<SkySegmentCopy> softer = load("soft.sky");
    for (const auto* built : {&first, &dark, &again, &softer}) ASSERT_EQ(built->size(), 8u);
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < SkyPatch::kVertices; ++i) {
            ASSERT_EQ(dark[s].diffuse[i].r, 0) << s << " " << i;
            ASSERT_EQ(again[s].diffuse[i].r, first[s].diffuse[i].r) << s << " " << i;
            ASSERT_EQ(again[s].specular[i].r, first[s].specular[i].r) << s << " " << i;
        }
        // On the horizon the softer fall-off leaves less of the light.
        EXPECT_GT(first[s].diffuse[At(24, 12)].r, 0);
        EXPECT_LT(softer[s].diffuse[At(24, 12)].r, first[s].diffuse[At(24, 12)].r);
    }
}

TEST(SkyDomeTest, LightAboveFullBrightnessGoesHalfIntoSpecular) {
    struct Case {
        float sum;
        int diffuse, specular;
    } cases[] = {{1.6f, 255, 76},  {1.0f, 255, 0},       {0.5f, 127, 0},    {-0.2f, 0, 0},
                 {3.5f, 255, 255}, {INFINITY, 255, 255}, {-INFINITY, 0, 0}, {std::nanf(""), 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum);
        int d, s;
        SkyDome::SplitColor(c.sum, d, s);
        EXPECT_EQ(d, c.diffuse);
        EXPECT_EQ(s, c.specular);
    }
}

TEST_F(SkyTest, TheFullSphereTakesEightSegmentsWithTheHorizonHalfway) {
    Put("full.sky", "SkyInfo() { Enable(4097); }\nDomeInfo() { Texture(\"dome.tga\"); }");
    Start();
    video->segments.clear();
    Load_Sky("full.sky");
    ASSERT_EQ(video->segments.size(), 16u); // eight for the dome, eight for the fog dome
    const SkySegmentCopy& upper = video->segments[0];
    const SkySegmentCopy& lower = video->segments[1];
    EXPECT_FLOAT_EQ(upper.uvs[2 * At(24, 3) + 1], 0.5f);
    EXPECT_FLOAT_EQ(upper.uvs[1], 0.0f);
    EXPECT_FLOAT_EQ(lower.uvs[1], 1.0f);
    EXPECT_FLOAT_EQ(lower.positions[1], -1.0f);
}

TEST_F(SkyTest, DomeLightsOutsideTheTableAreSkipped) {
    Put("bad.sky",
        "DomeInfo() { Light(32) { Range(1.0); } Light(-1) { Range(1.0); } Light(0) { Range(0.5); } }");
    Start();
    Load_Sky("bad.sky");
    EXPECT_FLOAT_EQ(skyDomeInfo.lights[0].range, 0.5f);
    Save_Sky("bad");
    const std::string text = Saved("bad.sky");
    EXPECT_NE(text.find("\tLight(0)\n\t{\n"), std::string::npos);
    EXPECT_EQ(text.find("Light(32)"), std::string::npos);
}

TEST_F(SkyTest, TheDomeFollowsTheCameraAtTheVisibilityRange) {
    Start();
    Load_Sky("none.sky");
    skyInfo.visibilityRange = 750.0f;
    PlaceCamera(5.0f, 6.0f, 7.0f);
    Draw_Sky(camera, 0);
    ASSERT_FALSE(camera->itemMatrices.empty());
    const KedoMatrix& m = camera->itemMatrices[0];
    EXPECT_FLOAT_EQ(m.right.x, 750.0f);
    EXPECT_FLOAT_EQ(m.front.z, 750.0f);
    EXPECT_FLOAT_EQ(m.position.y, 6.0f);
}

// ---- The fog dome ------------------------------------------------------------------------------

TEST_F(SkyTest, FogDomeFadesFromTheHorizonToItsHeight) {
    Start();
    SkyFog::Init();
    struct Case {
        float height, elevation;
        int alpha;
    } cases[] = {
        {0.7853982f, 0.0f, 200},       // the horizon: the fog's alpha
        {0.7853982f, 0.2617994f, 112}, // a third of the way: ((1 + cos(pi/3)) / 2)^2 = 0.5625
        {0.7853982f, 0.7853982f, 0},   // at the height and above: none
        {0.7853982f, -1.0f, 0},        // below on a full sphere the same by the angle's size
        {0.0f, 0.0f, 200},             // a height of 0 is taken as a small one
        {0.0f, 0.1f, 0},
        {-1.0f, 0.1f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elevation);
        skyFogInfo.height = c.height;
        EXPECT_EQ(SkyFog::Alpha(c.elevation, 200), c.alpha);
    }
}

TEST_F(SkyTest, FogDomeTakesTheFogColour) {
    Put("f.sky", "SkyInfo() { FogColor(10, 20, 30); Enable(1024); }");
    Start();
    video->segments.clear();
    Load_Sky("f.sky");
    ASSERT_EQ(video->segments.size(), 8u);
    const SkySegmentCopy& fog = video->segments[4];
    EXPECT_EQ(fog.diffuse[0].r, 10);
    EXPECT_EQ(fog.diffuse[At(24, 0)].a, 255);
    EXPECT_EQ(fog.diffuse[0].a, 0);
    EXPECT_TRUE(fog.specular.empty());
}

// Each build of the fog dome takes the fog colour and height of its own time, whatever was built
// before: another colour, the first colour again, then a lower height.
TEST_F(SkyTest, EachFogDomeTakesItsOwnColourAndHeight) {
    Put("f.sky", "SkyInfo() { FogColor(10, 20, 30); }");
    Put("g.sky", "SkyInfo() { FogColor(40, 50, 60); }");
    Start();
    auto fogDome = [this](const char* name) {
        video->segments.clear();
        Load_Sky(name);
        return video->segments.size() == 8u ? video->segments[4] : SkySegmentCopy{};
    };
    const SkySegmentCopy first = fogDome("f.sky");
    const SkySegmentCopy other = fogDome("g.sky");
    const SkySegmentCopy again = fogDome("f.sky");
    ASSERT_EQ(first.vertexCount, SkyPatch::kVertices);
    ASSERT_EQ(other.vertexCount, SkyPatch::kVertices);
    ASSERT_EQ(again.vertexCount, SkyPatch::kVertices);
    for (int i = 0; i < SkyPatch::kVertices; ++i) {
        ASSERT_EQ(first.diffuse[i].r, 10);
        ASSERT_EQ(other.diffuse[i].r, 40);
        ASSERT_EQ(again.diffuse[i].r, 10);
        ASSERT_EQ(again.diffuse[i].a, first.diffuse[i].a);
    }
    // Halfway up the rings the fog has faded out at the usual height of 45 degrees, not at 90.
    EXPECT_EQ(first.diffuse[At(12, 0)].a, 0);
    video->segments.clear();
    skyFogInfo.height = 1.5707964f;
    SkyFog::Build();
    ASSERT_EQ(video->segments.size(), 4u);
    EXPECT_GT(video->segments[0].diffuse[At(12, 0)].a, 0);
}
