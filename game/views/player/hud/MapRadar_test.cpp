/*
 * Tests the radar against a camera that records its draws. Each test sets up units, objectives or
 * global switches, draws, and checks MapRadar's static values or the recorded vertices and
 * formats. The radar, the match switch, the clock and the camera records are static, so the
 * fixture's SetUp and TearDown set and undo them around each test. Many expected numbers rest on a
 * zoom range of 600 m, which puts the rim at 0.88 * 600 = 528 m.
 */
#include "game/views/player/hud/MapRadar.h"

#include "engine/core/KedoSphere.h"
#include "engine/core/KedoTime.h"
#include "game/ai/AiData.h"
#include "game/app/GameFeature.h"
#include "game/environment/WorldGrid.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/views/GameCamera.h"
#include "game/views/player/hud/HudFixture_test.h"
#include "game/views/player/hud/ObjectiveDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace hudtest;

namespace {

class RadarTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        MapRadar::Init();
        // Clears a heading left by an earlier test; Render then takes it from the recorder, or
        // falls back to +z.
        MapRadar::sFront = KedoVector3(0, 0, 0);
        player = Team(1, {0, 0, 0}, 0);
        gameSimWorld->SetPlayer(player, 0);
        KedoTime::dwTime = 0; // pulses at phase 0 have no size: use 256 ms, phase 0.5
    }
    // Undoes the radar's own setup before HudTest::TearDown, the reverse of the order in SetUp.
    void TearDown() override {
        ObjectiveDisplay::PostRun();
        MapRadar::Done();
        gameSimWorld->SetPlayer(nullptr, 0);
        MultiplayerManager::Enable(false);
        MultiplayerManager::playerCount = 1;
        GameCamera::ResetRecords();
        KedoTime::dwTime = 0;
        HudTest::TearDown();
    }
    // The draws of one radar, by primitive.
    std::vector<const RecordedDraw*> DrawsOf(uint32_t primitive) const {
        std::vector<const RecordedDraw*> out;
        for (const RecordedDraw& d : recorder.draws)
            if (d.primitive == primitive && d.format == 0x131) out.push_back(&d);
        return out;
    }
    void Draw() {
        recorder.draws.clear();
        MapRadar::Render(&recorder);
    }
    GameObject* player = nullptr;
};

} // namespace

TEST_F(RadarTest, SizeAndPlaceFollowTheViewportAndTheMatch) {
    struct Case {
        bool mp;
        int players;
        float size;
    } cases[] = {{false, 1, 0.7f * 239.99f}, {true, 1, 0.7f * 239.99f}, {true, 2, 0.75f * 0.7f * 239.99f}};
    // The pane is 480 high: 480 / 2 - 0.01 = 239.99. The centres below use 625 = 639 - 14 and 461
    // = 479 - 18, so the disc keeps its distance from the lower right corner at each size.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mp << " " << c.players);
        MultiplayerManager::Enable(c.mp);
        MultiplayerManager::playerCount = c.players;
        Draw();
        EXPECT_NEAR(MapRadar::sSize, c.size, 1e-3f);
        EXPECT_NEAR(MapRadar::sCenterX, 625.0f - 0.5f * c.size, 1e-3f);
        EXPECT_NEAR(MapRadar::sCenterY, 461.0f - 0.5f * c.size, 1e-3f);
        EXPECT_NEAR(MapRadar::sScale, 0.5f * c.size / 600.0f, 1e-6f);
    }
    EXPECT_NEAR(0.7f * 239.99f, 167.99f, 0.01f);
}

TEST_F(RadarTest, ZoomOutHoldsForItsTimeThenReturns) {
    MapRadar::SetZoom(1200.0f, 5.0f);
    // A step of 0.05 s is past the 0.01 s where easing becomes a jump, so the range lands on 1200
    // at once.
    MapRadar::Update(0.05f);
    EXPECT_FLOAT_EQ(MapRadar::sZoomRange, 1200.0f);
    for (int i = 0; i < 98; ++i) MapRadar::Update(0.05f);
    EXPECT_FLOAT_EQ(MapRadar::sZoomRange, 1200.0f); // 4.95 s
    // Two more steps, so that rounding in the sum near 5.00 s cannot decide the result.
    MapRadar::Update(0.05f);
    MapRadar::Update(0.05f);
    EXPECT_FLOAT_EQ(MapRadar::sZoomRange, 600.0f); // 5.05 s
    // Shorter steps ease: half the way at 0.005 s.
    MapRadar::SetZoom(1000.0f, 1.0f);
    MapRadar::Update(0.005f);
    EXPECT_FLOAT_EQ(MapRadar::sZoomRange, 800.0f);
}

TEST_F(RadarTest, TheCentreStaysOverTheMapInSinglePlayerOnly) {
    const float half = 0.5f * 256.0f * METERS_PER_GRID;
    // Both axes are too near an edge for a range of 600: x is 100 m from the upper one, z 50 m
    // from the lower one. Single player moves the centre to 600 m from each; a match leaves it.
    recorder.SetPosition({half - 100.0f, 0, -half + 50.0f});
    for (bool mp : {false, true}) {
        SCOPED_TRACE(mp);
        MultiplayerManager::Enable(mp);
        Draw();
        EXPECT_FLOAT_EQ(MapRadar::sPosit.x, mp ? half - 100.0f : half - 600.0f);
        EXPECT_FLOAT_EQ(MapRadar::sPosit.z, mp ? -half + 50.0f : -half + 600.0f);
    }
    recorder.SetPosition({0, 0, 0});
}

TEST_F(RadarTest, ObjectivesBeyondTheRimAreArrowsAndInsideAreRings) {
    KedoTime::dwTime = 256; // phase 0.5
    // With the rim at 528 m, 540 lies beyond and 522 inside; the third is 541 m away though only
    // 450 m ahead.
    struct Case {
        KedoVector3 position;
        bool arrow;
    } cases[] = {
        {{0, 0, 0.9f * 600}, true},
        {{0, 0, 0.87f * 600}, false},
        {{0, 0.5f * 600, 0.75f * 600}, true}, // the height counts: 0.75 across, 0.90 in all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position.z);
        ObjectiveDisplay::Objectify(c.position, "", 0, false, false, 0, -2);
        Draw();
        EXPECT_EQ(MapRadar::sArrowCount, c.arrow ? 1 : 0);
        EXPECT_EQ(MapRadar::sCircleCount, c.arrow ? 0 : 1);
        const MapRadar::ObjectiveData& item = c.arrow ? MapRadar::sArrowItem[0] : MapRadar::sCircleItem[0];
        const float length = std::sqrt(DotProduct(c.position, c.position));
        // An arrow lies at 528 m along the full direction, so the third case shows only 528 * 450
        // / 541, about 439 m ahead.
        const float along = c.arrow ? 0.88f * 600.0f * c.position.z / length : c.position.z;
        EXPECT_NEAR(item.screenY, MapRadar::sCenterY - MapRadar::sScale * along, 1e-3f);
        EXPECT_NEAR(item.screenX, MapRadar::sCenterX, 1e-3f);
        EXPECT_FLOAT_EQ(item.size, (c.arrow ? 0.0625f : 0.125f) * MapRadar::sSize * 0.5f);
        EXPECT_EQ(item.color.a, 127);
        ObjectiveDisplay::RemoveObjecify(c.position);
    }
}

TEST_F(RadarTest, PulsesBeyondThirtyTwoRingsAndSixtyFourArrowsAreLeftOut) {
    for (int i = 0; i < 40; ++i)
        ObjectiveDisplay::Objectify(KedoVector3{float(i), 0, 10}, "", 0, false, false, 0, -2);
    // The forty above lie within 41 m and become rings; these, 5000 m out, become arrows. Both
    // counts grow even though pulses have no size at phase 0.
    for (int i = 0; i < 70; ++i)
        ObjectiveDisplay::Objectify(KedoVector3{float(i), 0, 5000}, "", 0, false, false, 0, -2);
    Draw();
    EXPECT_EQ(MapRadar::sCircleCount, 32);
    EXPECT_EQ(MapRadar::sArrowCount, 64);
}

TEST_F(RadarTest, UnitsAreTrianglesWithAMarginOfTwoPixelsOrFourForThePlayer) {
    GameObject* other = Team(2, {0, 0, 100});
    (void)other;
    Draw();
    const std::vector<const RecordedDraw*> triangles = DrawsOf(KedoRenderDescriptor::kTriangleList);
    ASSERT_EQ(triangles.size(), 1u);
    ASSERT_EQ(triangles[0]->vertices.size(), 6u);
    // The nose of each: the centre plus the half depth plus the margin, straight up the radar.
    std::vector<float> noses;
    // RenderObjects writes the nose as the second of a unit's three vertices.
    for (int t = 0; t < 2; ++t) noses.push_back(triangles[0]->vertices[size_t(3 * t + 1)].y);
    const float e = player->GetVisTestSphere(nullptr).size.z * MapRadar::sScale;
    const float playerNose = MapRadar::sCenterY - e - 4.0f;
    const float otherNose = MapRadar::sCenterY - MapRadar::sScale * 100.0f - e - 2.0f;
    // The order of the two units is not assumed: the smaller y is higher on the screen, which is
    // the unit 100 m ahead.
    EXPECT_NEAR(std::min(noses[0], noses[1]), otherNose, 1e-3f);
    EXPECT_NEAR(std::max(noses[0], noses[1]), playerNose, 1e-3f);
    // Colours: the ally green, the enemy red.
    EXPECT_EQ(triangles[0]->vertices[0].colour.g + triangles[0]->vertices[3].colour.g, 255);
}

TEST_F(RadarTest, InAMatchNeutralUnitsAreLeftOutAndTheDiscIsBlack) {
    MultiplayerManager::Enable(true);
    Team(7, {0, 0, 100}); // neutral to team 1
    Draw();
    const std::vector<const RecordedDraw*> triangles = DrawsOf(KedoRenderDescriptor::kTriangleList);
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0]->vertices.size(), 3u); // the player alone
    ASSERT_FALSE(recorder.draws.empty());
    const RecordedDraw& disc = recorder.draws[0];
    EXPECT_EQ(disc.format, 0x231u);
    EXPECT_TRUE(disc.vertices[0].colour == (KedoColor{0, 0, 0, 255}));
}

TEST_F(RadarTest, APoppedUnitSlidesInFromFourHundredMetresShort) {
    GameObject* mate = Team(1, {0, 0, 0});
    auto* ai = new (true) Rv_AiData(mate);
    mate->AttachUserData(ai);
    ai->Release();
    ai->radarTime = gameSimWorld->simTime;
    ai->radarPosition = KedoVector3(0, 0, 0);
    KedoSphere sphere;
    sphere.position = KedoVector4(1000, 0, 0, 1);
    // With 1000 m to go, the larger of 1000 - 400 = 600 and 200 * 0.05 = 10 is the move.
    MapRadar::PreventTeleport(mate, &sphere);
    EXPECT_FLOAT_EQ(sphere.position.x, 600.0f);
    sphere.position = KedoVector4(1000, 0, 0, 1);
    // Now 400 m remain, so the first term is 0 and the 10 m step counts. The sphere is set again
    // above because the call writes to it.
    MapRadar::PreventTeleport(mate, &sphere);
    EXPECT_FLOAT_EQ(sphere.position.x, 600.0f + 200.0f * 0.05f); // a body that is no Physics: 200 a second
    // Ten seconds after the pop the unit shows where it is.
    gameSimWorld->simTime += 10.0f;
    sphere.position = KedoVector4(1000, 0, 0, 1);
    // The window is open only below ten seconds, so exactly ten leaves the sphere alone.
    MapRadar::PreventTeleport(mate, &sphere);
    EXPECT_FLOAT_EQ(sphere.position.x, 1000.0f);
}

TEST_F(RadarTest, NoRadarWhileZoomedOntoAUnitWithoutDirectControls) {
    for (bool direct : {false, true}) {
        GameCamera::Instance(0)->zoomed = true;
        GameCamera::Instance(0)->directControls = direct;
        Draw();
        EXPECT_EQ(recorder.draws.empty(), !direct) << direct;
    }
}

TEST_F(RadarTest, VisibilityTogglesOnlyOnAChange) {
    EXPECT_EQ(GameFeature::RenderCount(VIEW_FORWARD) > 0, true);
    // Init has already shown the radar, so one hook in this count is its own.
    const int shown = GameFeature::RenderCount(VIEW_FORWARD);
    MapRadar::SetVisible(true);
    EXPECT_EQ(GameFeature::RenderCount(VIEW_FORWARD), shown);
    MapRadar::SetVisible(false);
    MapRadar::SetVisible(false);
    EXPECT_EQ(GameFeature::RenderCount(VIEW_FORWARD), shown - 1);
    EXPECT_FALSE(MapRadar::IsVisible());
    MapRadar::SetVisible(true);
    EXPECT_EQ(GameFeature::RenderCount(VIEW_FORWARD), shown);
}

TEST_F(RadarTest, LookingStraightDownKeepsThePreviousHeading) {
    // First a level heading to keep: +x rather than the default +z, so a wrong fallback to +z
    // would show up.
    KedoMatrix turned;
    turned.right = KedoVector4(0, 0, -1, 0);
    turned.up = KedoVector4(0, 1, 0, 0);
    turned.front = KedoVector4(1, 0, 0, 0); // heading +x
    recorder.SetObjectMatrix(turned);
    Draw();
    viewstest::ExpectVector(MapRadar::sFront, {1, 0, 0});
    KedoMatrix down;
    // Front points straight down, so its horizontal length is 0 and dividing by it would give NaN.
    down.right = KedoVector4(1, 0, 0, 0);
    down.up = KedoVector4(0, 0, 1, 0);
    down.front = KedoVector4(0, -1, 0, 0);
    recorder.SetObjectMatrix(down);
    Draw();
    viewstest::ExpectVector(MapRadar::sFront, {1, 0, 0});
    EXPECT_FALSE(std::isnan(MapRadar::sRight.x));
    recorder.SetObjectMatrix(KedoMatrix());
}

TEST_F(RadarTest, MapNamesAreBoundedAndMissingTexturesAreSkipped) {
    char name[MapRadar::kNameChars];
    EXPECT_TRUE(MapRadar::MapName("Worlds/valley8.gxw", name));
    EXPECT_STREQ(name, "valley8.tga");
    // 60 letters and .tga make 64 characters, one too many for 64 bytes with the ending zero.
    const std::string longName = "Worlds/" + std::string(60, 'v') + ".gxw";
    EXPECT_FALSE(MapRadar::MapName(longName.c_str(), name));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(MapRadar::MapName(nullptr, name));

    // Without any texture: no map image (256 cells), no ring; the shapes are still drawn.
    MapRadar::Done();
    // Done comes first, while the video device is still set; Init then gets null from each Load.
    KedoCamera::SetVideo(nullptr);
    MapRadar::Init();
    EXPECT_EQ(MapRadar::sWidth, 256);
    Draw();
    EXPECT_EQ(DrawsOf(KedoRenderDescriptor::kTriangleList).size(), 1u);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(RadarTest, WithoutTheTerrainsMapPictureOnlyAMatchDrawsTheDisc) {
    // The test disc holds no map picture for the terrain.
    for (const bool mp : {false, true}) {
        MultiplayerManager::Enable(mp);
        Draw();
        bool disc = false;
        // Only RenderMap uses the two-set format, so it marks the disc.
        for (const RecordedDraw& d : recorder.draws) disc = disc || d.format == 0x231u;
        EXPECT_EQ(disc, mp) << (mp ? "match" : "single player");
    }
}
