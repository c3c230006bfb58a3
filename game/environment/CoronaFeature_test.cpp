// Lens-flare coronas: "LensFlare.odf" as read, its bad forms, the console switch and where the
// blooms go on the screen.
#include "game/environment/CoronaFeature.h"

#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "game/app/AppTestFixture_test.h"
#include "game/app/GameFeature.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CoronaTest : public AppTest {
protected:
    // The items, their count and the switch are static and outlive the fixture. The switch is set
    // on again even if a test stopped halfway with it off, and the base class is torn down last.
    void TearDown() override {
        CoronaFeature::Cleanup();
        CoronaFeature::SetEnable(true);
        AppTest::TearDown();
    }
    // Text of a file with n bloom sections, numbered from 1, and a matching NumBloom. Locations
    // fall by 0.1 each: 0.9 for the first, 0 for the tenth, -3 for the fortieth.
    static std::string Blooms(int n) {
        std::string text = "[CoronaClass]\nNumBloom = " + std::to_string(n) + "\n";
        for (int i = 1; i <= n; ++i)
            text += "[Bloom" + std::to_string(i) + "]\nLocation = " + std::to_string(1.0f - 0.1f * float(i)) +
                    "\n";
        return text;
    }
};

} // namespace

TEST_F(CoronaTest, TheFileGivesTheHaloAndTheBlooms) {
    Put("LensFlare.odf", "[CoronaClass]\nHalo = \"lighthalo\"\nFlare = \"lightflare\"\nScale = 0.75\n"
                         "Color = 255 200 100 128\nNumBloom = 3\n"
                         "[Bloom1]\nTexture = \"bloom\"\nLocation = 0.5\nScale = 0.2\nColor = 10 20 30 40\n"
                         "[Bloom2]\nLocation = 0.25\nScale = 0.05\nColor = 300 -5 0 255\n"
                         "[Bloom3]\nLocation = -1\nScale = 0.1\nColor = 255 255 255 255\n");
    StartWorlds();
    ASSERT_TRUE(CoronaFeature::Load("LensFlare.odf"));
    // Three blooms make four items: item 0 comes from the CoronaClass section and sits at the
    // light, location 1, and bloom n is item n.
    ASSERT_EQ(CoronaFeature::GetItemCount(), 4);
    struct Case {
        float location, scale;
        KedoColor colour;
    } cases[] = {{1.0f, 0.75f, {255, 200, 100, 128}},
                 {0.5f, 0.2f, {10, 20, 30, 40}},
                 {0.25f, 0.05f, {255, 0, 0, 255}}, // colours held to bytes
                 {-1.0f, 0.1f, {255, 255, 255, 255}}};
    for (int i = 0; i < 4; ++i) {
        const FlareItem& item = CoronaFeature::GetItem(i);
        EXPECT_FLOAT_EQ(item.location, cases[i].location) << i;
        EXPECT_FLOAT_EQ(item.scale, cases[i].scale) << i;
        EXPECT_EQ(item.colour.r, cases[i].colour.r) << i;
        EXPECT_EQ(item.colour.g, cases[i].colour.g) << i;
        EXPECT_EQ(item.colour.b, cases[i].colour.b) << i;
        EXPECT_EQ(item.colour.a, cases[i].colour.a) << i;
    }
}

TEST_F(CoronaTest, KeysMissingFromTheFileKeepTheirDefaults) {
    Put("LensFlare.odf", "[CoronaClass]\nNumBloom = 1\n[Bloom1]\nTexture = \"bloom\"\n");
    StartWorlds();
    ASSERT_TRUE(CoronaFeature::Load("LensFlare.odf"));
    ASSERT_EQ(CoronaFeature::GetItemCount(), 2);
    // The first item has a default scale of its own, 0.5, where FlareItem starts at 0.1; the
    // bloom's values below are FlareItem's own.
    EXPECT_FLOAT_EQ(CoronaFeature::GetItem(0).scale, 0.5f);
    EXPECT_FLOAT_EQ(CoronaFeature::GetItem(0).location, 1.0f);
    EXPECT_FLOAT_EQ(CoronaFeature::GetItem(1).scale, 0.1f);
    EXPECT_FLOAT_EQ(CoronaFeature::GetItem(1).location, 1.0f);
    EXPECT_EQ(CoronaFeature::GetItem(1).colour.a, 255);
}

TEST_F(CoronaTest, BadFilesKeepWithinTheItems) {
    const std::string longName(600, 'x');
    struct Case {
        const char* what;
        std::string text;
        bool opens;
        // One more than the blooms kept, as the CoronaClass item takes one of the kMaxItems = 32
        // places. That item is expected even from a file with no sections, so the smallest count
        // for a file that opens is 1.
        int items;
    } cases[] = {{"forty bloom sections: the first 31 kept", Blooms(40), true, 32},
                 {"thirty-one bloom sections", Blooms(31), true, 32},
                 {"a texture name of 600 characters",
                  "[CoronaClass]\nHalo = \"" + longName + "\"\nNumBloom = 1\n[Bloom1]\nTexture = \"" +
                      longName + "\"\n",
                  true, 2},
                 {"a negative count", "[CoronaClass]\nNumBloom = -3\n", true, 1},
                 {"no sections", "nothing here", true, 1}};
    int n = 0;
    for (const Case& c : cases) Put("case" + std::to_string(n++) + ".odf", c.text);
    StartWorlds();
    // Rewound so that the second pass meets the file names in the order the first wrote them,
    // case0.odf onwards.
    n = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(CoronaFeature::Load(("case" + std::to_string(n++) + ".odf").c_str()), c.opens) << c.what;
        EXPECT_EQ(CoronaFeature::GetItemCount(), c.items) << c.what;
    }
    EXPECT_FALSE(CoronaFeature::Load("missing.odf"));
    // The last case above left one item, so a count of 0 shows that a failed load does not keep
    // the earlier items.
    EXPECT_EQ(CoronaFeature::GetItemCount(), 0);
}

TEST_F(CoronaTest, TheConsoleSwitchAddsAndRemovesTheSubmitHook) {
    StartWorlds();
    CoronaFeature::Init();
    ASSERT_NE(VarSys::FindVarItem("corona.enable"), nullptr);
    // Taken after Init and compared only by difference, so hooks from other features do not
    // matter.
    const int hooks = GameFeature::Count(GameFeature::kSubmit);
    CoronaFeature::SetEnable(false);
    EXPECT_FALSE(CoronaFeature::IsEnabled());
    EXPECT_EQ(GameFeature::Count(GameFeature::kSubmit), hooks - 1);
    CoronaFeature::SetEnable(false); // no change: nothing removed twice
    EXPECT_EQ(GameFeature::Count(GameFeature::kSubmit), hooks - 1);
    CoronaFeature::SetEnable(true);
    EXPECT_EQ(GameFeature::Count(GameFeature::kSubmit), hooks);
}

TEST(CoronaPlacementTest, BloomsLieOnTheLineThroughTheCentre) {
    struct Case {
        float location, x, y;
    } cases[] = {
        {1.0f, 500.0f, 100.0f}, {0.0f, 320.0f, 240.0f}, {-1.0f, 140.0f, 380.0f}, {0.5f, 410.0f, 170.0f}};
    for (const Case& c : cases) {
        float x = 0, y = 0;
        // The light is 180 right of the centre and 140 above it. Location 0.5 gives 320 + 90 = 410
        // and 240 - 70 = 170; location -1 mirrors the light to (140, 380).
        CoronaFeature::ItemCentre(320.0f, 240.0f, 500.0f, 100.0f, c.location, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.location;
        EXPECT_FLOAT_EQ(y, c.y) << c.location;
    }
}
