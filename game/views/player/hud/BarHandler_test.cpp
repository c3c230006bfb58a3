/*
 * Checks the player's status bars and squad diagram by recording what one drawing emits and
 * reading the quads back by position in the list. The fixture gives player 0 a unit with a stub
 * class and status data; a test then changes hull, shield, ammunition, order or clock and draws
 * again. Because the quads are told apart by draw order, a change to that order in the drawing
 * code moves the indices used here. KedoTime's fTime and fStep are shared statics: SetUp resets
 * the first, and the tests that set the second put it back to 0 themselves.
 */
#include "game/views/player/hud/BarHandler.h"

#include "engine/core/KedoTime.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/views/FontFile_test.h"
#include "game/views/player/hud/HudFixture_test.h"

#include <gtest/gtest.h>

using namespace hudtest;

namespace {

// Stands in for a real unit class: both weapon types are non-zero, and the icon stays null until
// the fixture's SetUp fills it in.
class IconClass : public GameObjectClass {
public:
    IconClass() : GameObjectClass("hudtest_icon") {}
    KedoSurface* GetUnitIcon() override { return icon; }
    int GetSecondaryWeaponType() override { return 2; }
    int GetSpecialWeaponType() override { return 7; }
    KedoSurface* icon = nullptr;
};

class BarHandlerTest : public HudTest {
protected:
    // The base fixture comes first, since the later steps use its video, team and status helpers.
    // The unit has to be the active object of player 0 for the render callback to find it.
    void SetUp() override {
        HudTest::SetUp();
        BarHandler::Create();
        cls.icon = video.UseSurface("icon", SURFACE_CONTEXT{});
        unit = Team(1, {0, 0, 0}, 0);
        unit->SetClass(&cls);
        unit->SetSeqNo(7);
        ViewManager::SetActiveObject(unit, 0);
        status = Status(unit, 100, 100, 100, 100);
        KedoTime::fTime = 0.0f;
    }
    // The unit lets go of the class first because cls is a member of the fixture and dies with it.
    // The icon reference taken in SetUp is given back before the base fixture is torn down.
    void TearDown() override {
        BarHandler::Destroy();
        unit->SetClass(nullptr);
        if (cls.icon) cls.icon->Release();
        HudTest::TearDown();
    }
    // The quads of one drawing of player 0's bars.
    std::vector<RecordedQuad> Draw() {
        // Without clearing, quads of earlier drawings would stay at the front and shift the
        // indices the tests rely on.
        recorder.draws.clear();
        BarHandler::RenderCallback(camera);
        return Drawn();
    }
    IconClass cls;
    GameObject* unit = nullptr;
    StatusData* status = nullptr;
};

} // namespace

TEST_F(BarHandlerTest, HullAndShieldFillTheIcon) {
    struct Case {
        float hull, shield;
        std::vector<int> segmentAlphas; // segments 2, 1, 0 as drawn
        bool red;
    } cases[] = {
        {1.0f, 1.0f, {255, 255, 255}, false},
        {1.0f, 0.5f, {127, 255}, false},
        {0.5f, 0.0f, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hull << " " << c.shield);
        status->hull = 100 * c.hull;
        status->shield = 100 * c.shield;
        const std::vector<RecordedQuad> q = Draw();
        ASSERT_GE(q.size(), 10u);
        size_t i = 0;
        // The shadow and its mirror.
        EXPECT_TRUE(q[i][0].colour == (KedoColor{0, 0, 0, 200}));
        i += 2;
        for (int alpha : c.segmentAlphas) {
            EXPECT_EQ(q[i][0].colour.a, alpha);
            i += 2;
        }
        if (c.red) {
            // The lost half: red between 135 and 150, 64 texels high; then the green half; then a
            // 40-texel glow just above the line.
            EXPECT_GE(q[i][0].colour.r, 135);
            EXPECT_LE(q[i][0].colour.r, 150);
            EXPECT_FLOAT_EQ(BoxOf(q[i]).h, 64.0f);
            i += 2;
            EXPECT_TRUE(q[i][0].colour == (KedoColor{30, 150, 30, 255}));
            EXPECT_FLOAT_EQ(BoxOf(q[i]).h, 64.0f);
            i += 2;
            EXPECT_FLOAT_EQ(BoxOf(q[i]).h, 40.0f);
            // The entry at i - 2 is the green half, so the glow's lower edge overlaps the top of
            // the green by one unit.
            EXPECT_FLOAT_EQ(BoxOf(q[i]).y + 40.0f, BoxOf(q[i - 2]).y + 1.0f);
            i += 2;
        } else {
            EXPECT_TRUE(q[i][0].colour == (KedoColor{30, 150, 30, 255}));
            EXPECT_FLOAT_EQ(BoxOf(q[i]).h, 128.0f);
            i += 2;
        }
        // Then the white ammunition panel: no red and no glow before it.
        EXPECT_TRUE(q[i][0].colour == (KedoColor{255, 255, 255, 255}));
        // The width of 94 identifies the panel, which proves that nothing was drawn between the
        // hull and it.
        EXPECT_FLOAT_EQ(BoxOf(q[i]).w, 94.0f);
    }
}

TEST_F(BarHandlerTest, RedPulsesAtEightRadiansPerSecond) {
    status->hull = 50;
    for (float t : {0.0f, 3.14159265f / 16.0f, 3.0f * 3.14159265f / 16.0f}) {
        KedoTime::fTime = t;
        const std::vector<RecordedQuad> q = Draw();
        const float c = std::clamp(1.5f - 0.5f * (0.6f + 0.6f * std::sin(8.0f * t)), 0.0f, 1.0f);
        // Shadow, three shield segments, then the lost hull.
        EXPECT_EQ(q[8][0].colour.r, uint8_t(150.0f * c)) << t;
    }
}

// The lower-half viewport is drawn at scale 0.63. The shadow sits two scaled units left of and
// above the icon's place, so its x is 25 - 1.26 = 23.74, and its width is 66 * 0.63 = 41.58.
TEST_F(BarHandlerTest, ASplitScreenViewportScalesEverything) {
    camera->SetViewport(0, 256, 639, 479);
    const std::vector<RecordedQuad> q = Draw();
    const float s = 0.63f;
    const Box shadow = BoxOf(q[0]);
    EXPECT_NEAR(shadow.x, 25.0f - 2 * s, 1e-4f);
    EXPECT_NEAR(shadow.y + 2 * s, 479.0f - 121.84f, 1e-3f);
    EXPECT_NEAR(shadow.w, 66 * s, 1e-4f);
}

// Enabling sets the timer to 2, and a frame takes its 0.5 off before drawing: 1.5 and 1.0 give
// 255, 0.5 gives 127. After that the alpha stays at 127 without fadeout; with it, 0 gives alpha 0
// and -0.5 draws nothing.
TEST_F(BarHandlerTest, SquadDiagramHoldsThenFadesToHalfOrOut) {
    BarHandler* record = BarHandler::Instance(0);
    struct Case {
        bool fadeout;
        std::vector<int> alphas; // per frame of 0.5 s; -1: not drawn
    } cases[] = {
        {false, {255, 255, 127, 127, 127}},
        {true, {255, 255, 127, 0, -1}},
    };
    KedoTime::fStep = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeout);
        record->EnableSquadInterface();
        record->SetFadeout(c.fadeout);
        EXPECT_EQ(record->GetSquadOrder(), 2);
        for (int alpha : c.alphas) {
            const std::vector<RecordedQuad> q = Draw();
            // The diagram and its highlight are the last two quads, 256 x 0.75 wide.
            const bool drawn = q.size() >= 2 && BoxOf(q[q.size() - 2]).w == 192.0f;
            EXPECT_EQ(drawn, alpha >= 0);
            if (drawn) {
                EXPECT_EQ(q.back()[0].colour.a, alpha);
            }
        }
    }
    // The step is static and would carry over into the next test.
    KedoTime::fStep = 0.0f;
}

// The first drawing leaves 2 - 0.75 = 1.25 on the timer. The silent order change must keep that,
// so the second drawing arrives at 0.5 and alpha 127; a restarted timer would still give 255.
TEST_F(BarHandlerTest, ChangingTheOrderWithoutHighlightKeepsTheTimer) {
    BarHandler* record = BarHandler::Instance(0);
    record->EnableSquadInterface();
    KedoTime::fStep = 0.75f;
    Draw();
    record->SetSquadOrder(1, false);
    const std::vector<RecordedQuad> q = Draw(); // 0.5 left: half brightness
    const Box highlight = BoxOf(q.back());
    EXPECT_FLOAT_EQ(highlight.x, -10.0f + 128 * 0.75f);
    EXPECT_FLOAT_EQ(highlight.y, -25.0f + 100 * 0.75f);
    EXPECT_EQ(q.back()[0].colour.a, 127);
    record->SetSquadOrder(3, true);
    EXPECT_FLOAT_EQ(record->highlightTimer, 4.0f);
    KedoTime::fStep = 0.0f;
}

// Index 4 is the first one past the four records. The index goes back to 0 before the status is
// removed, so the second empty result can come from the missing status alone.
TEST_F(BarHandlerTest, NothingWithoutStatusOrForAPlayerOutsideTheFour) {
    unit->SetPlayerIndex(4);
    EXPECT_TRUE(Draw().empty());
    unit->SetPlayerIndex(0);
    unit->RemoveUserData(StatusData::kUserDataId);
    EXPECT_TRUE(Draw().empty());
}

// The maximum decides whether a count appears, so 3 of 0 draws no text, while 0 of 10 draws a red
// 00.
TEST_F(BarHandlerTest, SecondaryAmmunitionShowsTwoDigitsRedWhenSpent) {
    // Each digit's picture is one texel wider than the one before, so the glyphs tell the digits.
    std::vector<fontfile_test::Glyph> digits;
    for (int d = 0; d <= 9; ++d) digits.push_back({uint16_t('0' + d), 12, 4 + d, 8});
    UseFont({"TITLE_B"}, fontfile_test::Bytes(digits));
    const KedoColor white{255, 255, 255, 255}, red{200, 50, 50, 255};
    struct Case {
        float count, maximum;
        std::vector<int> shown; // the digits drawn; none without a maximum
        KedoColor colour;
    } cases[] = {
        {0, 10, {0, 0}, red}, {7, 10, {0, 7}, white}, {12, 20, {1, 2}, white},
        {0, 0, {}, white},    {3, 0, {}, white},
    };
    // The case 0 of 10 has to stay first, because its leading 0 supplies the width the other
    // digits are measured against: a 7 must be exactly 7 wider.
    float zeroWidth = -1.0f; // the width of a drawn "0", from the first case
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " of " << c.maximum);
        status->ammo[StatusData::kSecondary] = c.count;
        status->maxAmmo[StatusData::kSecondary] = c.maximum;
        recorder.draws.clear();
        BarHandler::RenderCallback(&recorder); // the text goes to the camera drawn for
        const std::vector<const RecordedDraw*> text = TextDraws();
        if (c.shown.empty()) {
            EXPECT_TRUE(text.empty());
            continue;
        }
        ASSERT_EQ(text.size(), 1u); // no shadow
        // A digit is one quad of four vertices, so two digits make eight.
        ASSERT_EQ(text[0]->vertices.size(), 4 * c.shown.size());
        if (zeroWidth < 0.0f) zeroWidth = text[0]->vertices[1].x - text[0]->vertices[0].x;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            const RecordedVertex* v = &text[0]->vertices[4 * i];
            EXPECT_FLOAT_EQ(v[1].x - v[0].x, zeroWidth + float(c.shown[i])) << i;
            EXPECT_TRUE(v[0].colour == c.colour);
        }
    }
}
