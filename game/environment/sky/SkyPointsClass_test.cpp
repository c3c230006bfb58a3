#include "game/environment/sky/SkyClouds.h"
#include "game/environment/sky/SkyPointsClass.h"
#include "game/environment/sky/SkySprites.h"
#include "game/environment/weather/SkyWeatherFixture_test.h"

#include <cmath>

// ---- Stars -------------------------------------------------------------------------------------

using StarsTest = WeatherTest;

TEST_F(StarsTest, CountGivesATriangleOfStarsPerQuarterDrawnFourOrEightTimes) {
    struct Case {
        int count;
        // Follows count * (count + 1) / 2, so 10 gives 55. The 400 case is held to 361 and must
        // give the same 65341 stars; zero and negative counts must leave no geometry.
        int perQuarter;
    } cases[] = {{10, 55}, {1, 1}, {361, 65341}, {400, 65341}, {0, 0}, {-3, 0}};
    StartWeather();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Emptied for each case, so that the last segment found below was made by this case's sky
        // and not by an earlier one.
        video->segments.clear();
        Sky(("StarsInfo() { Count(" + std::to_string(c.count) + "); Color(200, 100, 50, 160); }").c_str());
        if (c.perQuarter == 0) {
            EXPECT_EQ(skyPoints.GetGeometry(), nullptr);
            continue;
        }
        // Built after the dome and the fog dome: the stars' segment comes last.
        ASSERT_FALSE(video->segments.empty());
        const SkySegmentCopy& s = video->segments.back();
        EXPECT_EQ(s.vertexCount, c.perQuarter);
        // One index block for the positions, one for the palette.
        EXPECT_EQ(s.indexCount, 2 * c.perQuarter);
        ASSERT_EQ(s.diffuse.size(), 32u);
        // The second half of the indices chooses palette entries, so each must stay below 32
        // however many stars there are.
        for (int i = 0; i < c.perQuarter; ++i) EXPECT_LT(s.indices[size_t(c.perQuarter + i)], 32);
        for (bool full : {false, true}) {
            // Assigned whole, not or-ed in, so only the stars are drawn: four draws for the upper
            // half, eight with the lower half as well.
            skyInfo.enableBits = SKY_ENABLE_STARS | (full ? SKY_ENABLE_FULLSPHERE : 0u);
            camera->trail.clear();
            Draw_Sky(camera, 0);
            EXPECT_EQ(camera->trail.size(), full ? 8u : 4u);
        }
    }
}

// First checks the star positions in the segment, then the matrices that carry that one quarter
// round the sky.
TEST_F(StarsTest, StarsLieOnTheQuarterSphereAndTheMirrorFallsBelowTheHorizon) {
    StartWeather();
    Sky("StarsInfo() { Count(20); }");
    const SkySegmentCopy& s = video->segments.back();
    for (int i = 0; i < s.vertexCount; ++i) {
        const float x = s.positions[3 * size_t(i)], y = s.positions[3 * size_t(i) + 1],
                    z = s.positions[3 * size_t(i) + 2];
        // A squared length of 1 puts the star on the unit sphere, and three coordinates of zero or
        // more keep it in the one quarter that the turned draws repeat.
        EXPECT_NEAR(x * x + y * y + z * z, 1.0f, 1e-5f);
        EXPECT_GE(x, 0.0f);
        EXPECT_GE(y, 0.0f);
        EXPECT_GE(z, 0.0f);
    }
    skyInfo.enableBits = SKY_ENABLE_STARS | SKY_ENABLE_FULLSPHERE;
    // A range and a camera position with distinct values show which matrix entries come from the
    // scale and which from the place.
    skyInfo.visibilityRange = 300.0f;
    PlaceCamera(5.0f, 6.0f, 7.0f);
    camera->itemMatrices.clear();
    Draw_Sky(camera, 0);
    ASSERT_EQ(camera->itemMatrices.size(), 8u);
    // Quarter by quarter, turned a right angle about the vertical; each second draw mirrored.
    const KedoMatrix& first = camera->itemMatrices[0];
    EXPECT_FLOAT_EQ(first.right.x, 300.0f);
    EXPECT_FLOAT_EQ(first.position.x, 5.0f);
    // Matrix 1 is the lower draw of the first quarter, with up negated. Matrix 2 opens the second
    // quarter, where up must be positive again.
    EXPECT_FLOAT_EQ(camera->itemMatrices[1].up.y, -300.0f);
    const KedoMatrix& turned = camera->itemMatrices[2];
    // The quarter turn moves the old front (0, 0, 300) into right and the negated old right (-300,
    // 0, 0) into front.
    EXPECT_FLOAT_EQ(turned.right.z, 300.0f);
    EXPECT_FLOAT_EQ(turned.front.x, -300.0f);
    EXPECT_FLOAT_EQ(turned.up.y, 300.0f);
}

TEST_F(StarsTest, PaletteRunsFromAnEighthOfTheAlphaToAllOfIt) {
    const KedoColor c(10, 20, 30, 200);
    struct Case {
        int level;
        // For an alpha of 200 one step is 25. Levels 11 and 12 straddle the first change of step:
        // 1 + 1008 / 1024 = 1 gives 25, and 1 + 1183 / 1024 = 2 gives 50.
        int alpha;
    } cases[] = {{0, 25}, {11, 25}, {12, 50}, {31, 200}};
    for (const Case& k : cases) {
        const KedoColor l = SkyPointsClass::Level(c, k.level);
        EXPECT_EQ(l.a, k.alpha) << k.level;
        EXPECT_EQ(l.r, 10);
    }
}

TEST_F(StarsTest, ANewSkyFileKeepsTheStarsAndSavesThemAgain) {
    StartWeather();
    Sky("StarsInfo() { Count(12); Modulate(1); Color(300, -5, 9, 255); }");
    // This text has no StarsInfo block, so the values checked next can only come from the first
    // sky.
    Sky("SkyInfo() { VisibilityRange(700.0); }");
    EXPECT_EQ(skyPointsInfo.count, 12);
    EXPECT_EQ(skyPointsInfo.modulate, 1);
    // The colour is held to 0..255 as it is read: 300 becomes 255 and -5 becomes 0, and the saved
    // text shows the held values.
    EXPECT_EQ(skyPointsInfo.color.r, 255);
    EXPECT_EQ(skyPointsInfo.color.g, 0);
    EXPECT_NE(skyPoints.GetGeometry(), nullptr);
    Save_Sky("stars");
    EXPECT_NE(Saved("stars.sky")
                  .find("StarsInfo()\n{\n\tColor(255, 0, 9, 255);\n\tCount(12);\n\tModulate(1);\n}\n\n"),
              std::string::npos);
    // Resetting the whole sky is what clears the star settings.
    Init_Sky();
    EXPECT_EQ(skyPointsInfo.count, 0);
}

// ---- Sky sprites -------------------------------------------------------------------------------

using SpritesTest = WeatherTest;

TEST_F(SpritesTest, SizeSetsTheTessellationAtOneCellPerSixteenthOfPi) {
    struct Case {
        const char* size;
        // Vertices, one more than the cells of 11.25 degrees needed to cover the size: 100 / 11.25
        // = 8.9 makes 9 cells and 10 columns, while 11.3 just needs a second cell and so 3. A
        // single size serves for both directions, and 1000 gives no more than 360 does, 33.
        int columns, rows;
    } cases[] = {{"10.0", 2, 2}, {"100.0, 50.0", 10, 6}, {"11.25", 2, 2},
                 {"11.3", 3, 3}, {"180.0, 1.0", 17, 2},  {"1000.0, 360.0", 33, 33}};
    StartWeather();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Sky((std::string("SpritesInfo() { Sprite(3) { Size(") + c.size + "); } }").c_str());
        // Counts the sprites in use, not the highest index: sprite 3 alone gives 1.
        EXPECT_EQ(skySpritesInfo.count, 1);
        EXPECT_EQ(visibleSprite[3].columns, c.columns);
        EXPECT_EQ(visibleSprite[3].rows, c.rows);
        skyInfo.enableBits = SKY_ENABLE_SPRITES;
        weather->draws.clear();
        Draw_Sky(camera, 0);
        ASSERT_EQ(weather->draws.size(), 1u);
        const WeatherDraw& d = weather->draws[0];
        EXPECT_EQ(d.vertexCount, c.columns * c.rows);
        EXPECT_EQ(int(d.positions.size()), c.columns * c.rows);
        // Fits strips of 2 * columns indices per row of cells with two more joining each pair of
        // rows: 10 by 6 gives 5 * 20 + 4 * 2 = 108.
        EXPECT_EQ(d.indexCount, 2 * (c.columns + 1) * (c.rows - 1) - 2);
        for (uint16_t i : d.indices) EXPECT_LT(i, c.columns * c.rows);
    }
}

TEST_F(SpritesTest, PositionPlacesTheCentreByAzimuthAndElevation) {
    struct Case {
        float azimuth, elevation;
        // Azimuth runs from +z towards +x and elevation up towards +y. For 180 and 30 degrees, y =
        // sin 30 = 0.5 and z = -cos 30 = -0.866.
        KedoVector3 centre;
    } cases[] = {{0.0f, 90.0f, {0.0f, 1.0f, 0.0f}},
                 {0.0f, 0.0f, {0.0f, 0.0f, 1.0f}},
                 {90.0f, 0.0f, {1.0f, 0.0f, 0.0f}},
                 {180.0f, 30.0f, {0.0f, 0.5f, -0.8660254f}}};
    StartWeather();
    skyInfo.enableBits = SKY_ENABLE_SPRITES;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.azimuth);
        char text[160];
        // The rotation of 40 degrees is there to show that turning a sprite about its own centre
        // leaves the centre in place.
        std::snprintf(text, sizeof text,
                      "SpritesInfo() { Sprite(0) { Size(22.5); Rotation(40.0); Position(%f, %f); } }",
                      double(c.azimuth), double(c.elevation));
        Sky(text);
        weather->draws.clear();
        Draw_Sky(camera, 0);
        ASSERT_EQ(weather->draws.size(), 1u);
        // 22.5 degrees makes three by three vertices: the middle one is the centre.
        const KedoVector3 p = weather->draws[0].positions[4];
        EXPECT_NEAR(p.x, c.centre.x, 1e-5f);
        EXPECT_NEAR(p.y, c.centre.y, 1e-5f);
        EXPECT_NEAR(p.z, c.centre.z, 1e-5f);
    }
}

TEST_F(SpritesTest, SpritesWithoutSizeOrTextureAndOutOfRangeIndices) {
    StartWeather();
    Put("Moon.tga", "");
    Sky("SpritesInfo() { Sprite(0) { Size(10.0); Texture(\"null\"); }"
        " Sprite(1) { Size(10.0, 0.0); Texture(\"Moon.tga\"); }"
        " Sprite(64) { Size(10.0); } Sprite(-1) { Size(10.0); }"
        " Sprite(2) { Size(5.0); Texture(\"Moon.tga\"); Color(1, 2, 3, 4); Modulate(1); } }");
    // Sprites 0 and 2 count. Sprite 1 has no height, and 64 and -1 are out of range.
    EXPECT_EQ(skySpritesInfo.count, 2);
    EXPECT_EQ(visibleSprite[0].material, nullptr); // "null" is no texture
    EXPECT_EQ(visibleSprite[1].material, nullptr);
    // A zero in one direction voids the whole sprite: it gets no columns and no material, although
    // its texture exists.
    EXPECT_EQ(visibleSprite[1].columns, 0);
    EXPECT_NE(visibleSprite[2].material, nullptr);
    skyInfo.enableBits = SKY_ENABLE_SPRITES;
    weather->draws.clear();
    Draw_Sky(camera, 0);
    // Sprite 0 is drawn although it has no texture; only a missing size keeps a sprite from being
    // drawn.
    EXPECT_EQ(weather->draws.size(), 2u);
    Save_Sky("sprites");
    const std::string text = Saved("sprites.sky");
    EXPECT_NE(text.find("\tSprite(0)\n"), std::string::npos);
    EXPECT_EQ(text.find("\tSprite(1)\n"), std::string::npos); // no size: not saved
    EXPECT_NE(text.find("\tSprite(2)\n\t{\n\t\tPosition(0.000000, 0.000000);\n\t\tRotation(0.000000);\n\t\t"
                        "Size(5.000000, 5.000000);\n\t\tColor(1, 2, 3, 4);\n\t\tModulate(1);\n\t\t"
                        "Texture(\"Moon.tga\");\n\t}\n"),
              std::string::npos);
    // Sprites, unlike stars, start again with every sky file.
    Sky("SkyInfo() {}");
    EXPECT_EQ(skySpritesInfo.count, 0);
}

TEST(SkySpritesMatrixTest, RollPitchYawRowsAreOrthonormalAndTheThirdIsTheDirection) {
    struct Case {
        float roll, pitch, yaw;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {0.3f, -0.7f, 2.0f}, {1.5f, 1.2f, -3.0f}};
    for (const Case& c : cases) {
        const KedoMatrix m = RollPitchYawMatrix(c.roll, c.pitch, c.yaw, KedoVector3(1, 2, 3));
        const KedoVector4* rows[3] = {&m.right, &m.up, &m.front};
        // Each row against itself must give 1 and against another row 0, so the matrix turns a
        // sprite without stretching or skewing it.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const float dot = rows[i]->x * rows[j]->x + rows[i]->y * rows[j]->y + rows[i]->z * rows[j]->z;
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5f);
            }
        // Elevation is the negated pitch, azimuth the yaw from +z towards +x.
        EXPECT_NEAR(m.front.y, -std::sin(c.pitch), 1e-6f);
        EXPECT_NEAR(m.front.x, std::sin(c.yaw) * std::cos(c.pitch), 1e-6f);
        EXPECT_FLOAT_EQ(m.position.z, 3.0f);
    }
}

// ---- Cloud sprites -----------------------------------------------------------------------------

TEST_F(WeatherTest, CloudsDrawNothingUntilSomethingPlacesThem) {
    // Starting the weather places no clouds, so enabling the layer alone must draw nothing.
    StartWeather();
    skyInfo.enableBits = SKY_ENABLE_CLOUDS;
    weather->draws.clear();
    Draw_Sky(camera, 0);
    EXPECT_TRUE(weather->draws.empty());
    // Placed by hand: nine tiles per cloud, each cloud a unit below the one before.
    SkyClouds::cloudSet.count = 2;
    SkyClouds::cloudSet.tileSize = 100.0f;
    SkyClouds::cloudSet.size[1] = 20.0f;
    SkyClouds::visibleCloud[0] = VisibleCloud{0.0f, 50.0f, 0.0f, 1, 0};
    SkyClouds::visibleCloud[1] = VisibleCloud{0.0f, 50.0f, 0.0f, 1, 2};
    // The negative z tests the snapping to tiles on the other side of zero, where fmod keeps the
    // sign of its first argument.
    PlaceCamera(130.0f, 7.0f, -30.0f);
    Draw_Sky(camera, 0);
    ASSERT_EQ(weather->draws.size(), 18u);
    // Nine draws per cloud make 4 the middle tile of the first cloud and 13 = 9 + 4 that of the
    // second. The first vertex lies half the size of 20 before the centre in x and z.
    const WeatherDraw& centre = weather->draws[4];
    EXPECT_FLOAT_EQ(centre.positions[0].x, 100.0f - 10.0f); // 130 - fmod(130, 100)
    EXPECT_FLOAT_EQ(centre.positions[0].z, 0.0f - 10.0f);   // -30 - fmod(-30, 100) = 0
    // The camera's height is added to the cloud's own: 7 + 50 = 57, and one less for the second
    // cloud.
    EXPECT_FLOAT_EQ(centre.positions[0].y, 57.0f);
    EXPECT_FLOAT_EQ(weather->draws[13].positions[0].y, 56.0f);
    EXPECT_FLOAT_EQ(weather->draws[13].uvs[0], 1.0f); // orientation 2 starts at (1, 1)
    // The cloud set is global, so the clouds placed by hand are cleared before another test can
    // draw them.
    SkyClouds::Init();
}
