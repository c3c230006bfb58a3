/*
 * Checks the bar lists directly through the public arrays, and the drawing through the quads that
 * one Render call records. The base fixture supplies the video device before Initialize asks for
 * the texture, and Release runs while the objects and that device still exist. Multiplayer state
 * is reset after each test because it decides the bar size.
 */
#include "game/views/player/hud/HealthBarManager.h"

#include "game/multiplayer/MultiplayerManager.h"
#include "game/views/player/hud/CrossHairManager.h"
#include "game/views/player/hud/HudFixture_test.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hudtest;

namespace {

class HealthBarTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        HealthBarManager::Initialize();
        player = Team(1, {0, 0, 0}, 0);
        ViewManager::SetActiveObject(player, 0);
    }
    void TearDown() override {
        HealthBarManager::Release();
        CrossHairManager::Destroy();
        MultiplayerManager::Enable(false);
        MultiplayerManager::playerCount = 1;
        HudTest::TearDown();
    }
    // Keeps the list order, which is what shows that the last bar has moved into a gap.
    static std::vector<const GameObject*> Bars(int view) {
        std::vector<const GameObject*> out;
        for (int i = 0; i < HealthBarManager::mBarCount[view]; ++i)
            out.push_back(HealthBarManager::mBarInfo[view][i].object);
        return out;
    }
    // Earlier draws are cleared, so the result is one frame: for each bar with some hull or
    // shield, the empty picture and then the filled one.
    std::vector<Box> Draw() {
        recorder.draws.clear();
        HealthBarManager::Render(camera);
        std::vector<Box> out;
        for (const RecordedQuad& q : Drawn()) out.push_back(BoxOf(q));
        return out;
    }
    GameObject* player = nullptr;
};

} // namespace

TEST_F(HealthBarTest, UsesAreCountedAndTheLastBarFillsAGap) {
    GameObject* a = Team(2, {0, 0, 50});
    GameObject* b = Team(2, {0, 0, 60});
    GameObject* c = Team(2, {0, 0, 70});
    HealthBarManager::AddBar(0, a, "A", true, true, 300);
    // This differs from the first call in all the values it passes, so the label check below would
    // notice an overwrite.
    HealthBarManager::AddBar(0, a, "again", false, false, 1);
    HealthBarManager::RemoveBar(0, a);
    EXPECT_EQ(Bars(0), (std::vector<const GameObject*>{a}));
    EXPECT_STREQ(HealthBarManager::mBarInfo[0][0].label, "A"); // the first values stay
    HealthBarManager::AddBar(0, b, "B", true, true, 300);
    HealthBarManager::AddBar(0, c, "C", true, true, 300);
    // The second removal uses up the last use of a; c, the last bar, takes slot 0 and b stays in
    // slot 1.
    HealthBarManager::RemoveBar(0, a);
    EXPECT_EQ(Bars(0), (std::vector<const GameObject*>{c, b}));
    // Nothing for a null object, an object without a bar or a view outside 0..3.
    HealthBarManager::RemoveBar(0, nullptr);
    HealthBarManager::RemoveBar(0, a);
    HealthBarManager::AddBar(4, a, "", true, true, 300);
    HealthBarManager::AddBar(-1, a, "", true, true, 300);
    EXPECT_EQ(Bars(0), (std::vector<const GameObject*>{c, b}));
    EXPECT_TRUE(Bars(1).empty());
}

TEST_F(HealthBarTest, BarsOfDeadOrExplodedObjectsGoAtTheNextStep) {
    GameObject* exploded = Team(2, {0, 0, 50});
    GameObject* dead = Team(2, {0, 0, 60});
    GameObject* alive = Team(2, {0, 0, 70});
    // The exploded unit is added twice, so its use count is 2, and still one Update removes it.
    // That moves the living unit into slot 0, where it is tested and kept, and the dead one in
    // slot 1 goes next.
    for (GameObject* o : {exploded, exploded, dead, alive})
        HealthBarManager::AddBar(2, o, "", false, true, 300);
    Status(exploded, 0, 10)->exploded = true;
    dead->Kill();
    HealthBarManager::Update(0.0f);
    EXPECT_EQ(Bars(2), (std::vector<const GameObject*>{alive}));
}

TEST_F(HealthBarTest, ScreenTopBarsStackTwentyPixelsApartAndHalveInASplitScreen) {
    struct Case {
        int players;
        float scale;
    } cases[] = {{1, 1.0f}, {2, 0.5f}};
    GameObject* units[3];
    for (int i = 0; i < 3; ++i) {
        units[i] = Team(2, {0, 0, 50.0f + float(i)});
        // Half the hull fills half the bar: 64 of 128 pixels, or 32 of 64 in the split screen.
        Status(units[i], 50, 100);
        HealthBarManager::AddBar(0, units[i], "", true, true, 300);
    }
    // A pane that starts at 100 shows that the stack is measured from the pane: the bars lie at
    // 145, 165 and 185 for both sizes.
    camera->SetViewport(0, 100, 639, 479);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players);
        MultiplayerManager::Enable(c.players > 1);
        MultiplayerManager::playerCount = c.players;
        const std::vector<Box> boxes = Draw();
        ASSERT_EQ(boxes.size(), 6u); // empty and filled bar each
        for (int i = 0; i < 3; ++i) {
            const Box& empty = boxes[size_t(2 * i)];
            const Box& filled = boxes[size_t(2 * i + 1)];
            EXPECT_FLOAT_EQ(empty.y, 100.0f + 45.0f + 20.0f * float(i));
            EXPECT_FLOAT_EQ(empty.w, 128.0f * c.scale);
            EXPECT_FLOAT_EQ(empty.h, 16.0f * c.scale);
            EXPECT_FLOAT_EQ(filled.w, 64.0f * c.scale);
            EXPECT_NEAR(empty.x + 0.5f * empty.w, camera->GetCentreX(), 0.02f);
        }
    }
    camera->SetViewport(0, 0, 639, 479);
}

TEST_F(HealthBarTest, OverlayBarsHideBeyondTheirDepthAndShrinkInASplitScreen) {
    GameObject* unit = Team(2, {0, 0, 200});
    Status(unit, 100, 100);
    HealthBarManager::AddBar(0, unit, "", false, true, 300);
    // Depths 299 and 301 lie on either side of the bar's limit of 300. The widths are 128 * 0.5 =
    // 64 alone, 128 * 0.5 * 0.5 = 32 with two players, and 64 again once zoomed.
    struct Case {
        float z;
        int players;
        bool zoomed;
        float width; // 0: not drawn
    } cases[] = {
        {299, 1, false, 64},
        {301, 1, false, 0},
        {200, 2, false, 32},
        {200, 2, true, 64},
    };
    // The zoom state is read from this manager, so it has to exist before the loop sets it;
    // TearDown destroys it.
    CrossHairManager::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.players << " " << c.zoomed);
        unit->SetPosition({0, 0, c.z});
        MultiplayerManager::Enable(c.players > 1);
        MultiplayerManager::playerCount = c.players;
        CrossHairManager::Instance(0)->zoomed = c.zoomed;
        const std::vector<Box> boxes = Draw();
        if (c.width == 0) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_FLOAT_EQ(boxes[0].w, c.width);
        // The bar keeps its 128 to 16 proportion at any of these sizes, so its height is an eighth
        // of its width.
        EXPECT_FLOAT_EQ(boxes[0].h, c.width / 8.0f);
    }
}

TEST_F(HealthBarTest, LongLabelsAreCut) {
    GameObject* unit = Team(2, {0, 0, 50});
    const char* longLabel = "a label of more than thirty-one characters";
    HealthBarManager::AddBar(0, unit, longLabel, true, true, 300);
    // The label array has 32 characters, and the last one is kept for the terminator.
    EXPECT_EQ(std::strlen(HealthBarManager::mBarInfo[0][0].label), 31u);
    EXPECT_EQ(std::strncmp(HealthBarManager::mBarInfo[0][0].label, longLabel, 31), 0);
}
