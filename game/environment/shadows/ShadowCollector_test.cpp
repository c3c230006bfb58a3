// The shadow collector: how casters are ranked into the slots, static casters keeping theirs,
// merging split-screen views, and how a slot is aimed from the sun.
#include "game/environment/shadows/ShadowCollector.h"

#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/surfaces/KedoLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

// Each test gets a new fixture and so an empty collector with all 21 dynamic slots allowed. The
// collector is built before SetUp runs, which works because its constructor sets slot rectangles
// and makes no cameras.
class ShadowCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine must be up before the first object is created.
        KedoStartup::InitEngine();
        for (KedoObject*& o : objects) o = new (false) KedoObject;
    }
    void TearDown() override {
        // The collector outlives this release and may still hold pointers to the objects, but its
        // destructor touches nothing except the light.
        for (KedoObject* o : objects) o->Release();
        // The flags reader is a static shared by all tests, so one left in place would leak into
        // the next test.
        ShadowManager::sObjectFlags = nullptr;
    }
    // The dynamic list's weights, heaviest first.
    static std::vector<float> Weights(const ShadowCollector& c) {
        std::vector<float> w;
        for (int i = 0; i < c.GetDynamicCount(); ++i) w.push_back(c.GetDynamic(i).weight);
        return w;
    }

    KedoObject* objects[8] = {};
    ShadowCollector collector;
};

} // namespace

// The first four offers already arrive in order. The final 4 then moves 1, 3 and 3 back by one
// place and stops behind the 5.
TEST_F(ShadowCollectorTest, CastersAreRankedHeaviestFirst) {
    const float offered[] = {5, 3, 3, 1, 4};
    for (int i = 0; i < 5; ++i) collector.Offer(objects[i], offered[i], false);
    EXPECT_EQ(Weights(collector), (std::vector<float>{5, 4, 3, 3, 1}));
    EXPECT_EQ(collector.GetDynamic(2).object, objects[1]); // the first 3 stays ahead of the second
    EXPECT_EQ(collector.GetDynamic(3).object, objects[2]);
}

// With room for two, the second 3 is refused because an equal weight does not evict. The 4 beats
// the last entry, drops it and lands behind the 5.
TEST_F(ShadowCollectorTest, AFullListRefusesTheLightAndEvictsForTheHeavy) {
    collector.SetNumShadows(2);
    collector.Offer(objects[0], 5, false);
    collector.Offer(objects[1], 3, false);
    collector.Offer(objects[2], 3, false); // not heavier than the lightest
    EXPECT_EQ(Weights(collector), (std::vector<float>{5, 3}));
    EXPECT_EQ(collector.GetDynamic(1).object, objects[1]);
    collector.Offer(objects[3], 4, false);
    EXPECT_EQ(Weights(collector), (std::vector<float>{5, 4}));
    EXPECT_EQ(collector.GetDynamic(1).object, objects[3]);
}

// Eight objects are offered in each case, so a capacity of 21 yields a count of 8. All weights are
// equal, which leaves capacity as the one thing that decides who gets in.
TEST_F(ShadowCollectorTest, TheWantedNumberCapsTheDynamicList) {
    struct Case {
        int wanted, capacity;
    } cases[] = {{0, 0}, {8, 8}, {21, 21}, {30, 21}, {-4, 0}};
    for (const Case& c : cases) {
        collector.SetNumShadows(c.wanted);
        for (KedoObject* o : objects) collector.Offer(o, 1.0f, false);
        EXPECT_EQ(collector.GetDynamicCapacity(), c.capacity) << c.wanted;
        EXPECT_EQ(collector.GetDynamicCount(), std::min(c.capacity, 8)) << c.wanted;
        EXPECT_EQ(collector.ResetList(), c.capacity > 0) << c.wanted;
        // Empties the list for the next case; the capacity stays until SetNumShadows changes it.
        collector.EndFrame();
    }
}

// Covers both sides of the depth limit. A depth of exactly 0.0001 still takes the fixed factor,
// 10000 times 2, while 0.00011 lies just above it and is divided as usual, giving about 27273.
TEST(ShadowDescTest, WeightIsRadiusOverDepth) {
    struct Case {
        float radius, depth, weight;
    } cases[] = {{2, 4, 0.5f}, {2, 0.0001f, 20000}, {2, 0, 20000}, {3, 0.00011f, 3 / 0.00011f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ShadowDesc::Weight(c.radius, c.depth), c.weight) << c.depth;
}

// The first three offers play the part of one view and those after SetMerge the part of a second
// view of the same frame.
TEST_F(ShadowCollectorTest, MergingKeepsTheLargerWeight) {
    collector.Offer(objects[0], 5, false);
    collector.Offer(objects[1], 3, false);
    collector.Offer(objects[2], 2, false);
    collector.SetMerge(true);
    collector.Offer(objects[1], 1, false); // lighter in this view: unchanged
    EXPECT_EQ(Weights(collector), (std::vector<float>{5, 3, 2}));
    // The entry starts at index 2, and the 3 and the 5 each move back one place to make room at
    // the front.
    collector.Offer(objects[2], 6, false); // heavier: moves to the front
    EXPECT_EQ(Weights(collector), (std::vector<float>{6, 5, 3}));
    EXPECT_EQ(collector.GetDynamic(0).object, objects[2]);
    collector.Offer(objects[3], 4, false); // new to the list: added as usual
    EXPECT_EQ(Weights(collector), (std::vector<float>{6, 5, 4, 3}));
}

// Static entries go by who is offered, not by weight: the four held weigh 1 to 4, yet the newcomer
// of 9 cannot displace them while they are in use.
TEST_F(ShadowCollectorTest, AFifthStaticCasterFallsThroughToTheDynamicList) {
    for (int i = 0; i < 4; ++i) collector.Offer(objects[i], 1.0f + i, true);
    EXPECT_EQ(collector.GetStaticCount(), 4);
    collector.Offer(objects[4], 9, true);
    EXPECT_EQ(collector.GetDynamicCount(), 1);
    EXPECT_EQ(collector.GetDynamic(0).object, objects[4]);
    // Next frame only the first two are offered again: the new caster takes the last unused entry.
    collector.EndFrame();
    collector.Offer(objects[0], 1, true);
    collector.Offer(objects[1], 2, true);
    collector.Offer(objects[4], 9, true);
    EXPECT_EQ(collector.GetDynamicCount(), 0);
    EXPECT_EQ(collector.GetStatic(3).object, objects[4]);
    // Taking over an entry changes its object but not the slot it is tied to.
    EXPECT_EQ(collector.GetStatic(3).slot, &collector.GetStaticSlot(3));
    EXPECT_EQ(collector.GetStatic(2).object, objects[2]);
    EXPECT_FALSE(collector.GetStatic(2).used);
    // A mission's end forgets them.
    collector.ClearStatic();
    EXPECT_EQ(collector.GetStaticCount(), 0);
    EXPECT_EQ(collector.GetStatic(3).object, nullptr);
}

// Each object carries a single flag, so a test that read the wrong bit would show up. Object 1 has
// just the static flag and must still count as a valid caster, since either casting flag is
// enough.
TEST_F(ShadowCollectorTest, OnlyFlaggedObjectsCastAndReceive) {
    // Static because the reader below becomes a plain function pointer, so its lambda cannot
    // capture a local variable.
    static std::map<const KedoObject*, unsigned int> flags;
    flags = {{objects[0], 0x800}, {objects[1], 0x2000}, {objects[2], 0x4000}, {objects[3], 0x8000}};
    struct Case {
        int object;
        bool casts, castsStatic, receivesStatic, receivesDynamic;
    } cases[] = {{0, true, false, false, false},
                 {1, true, true, false, false},
                 {2, false, false, true, false},
                 {3, false, false, false, true},
                 {4, false, false, false, false}};
    // Before the object model registers its flags, nothing casts.
    EXPECT_FALSE(ShadowManager::ValidShadowCaster(objects[0]));
    // Object 4 is not in the map; the reader returns false for it, which makes every test on it
    // answer false.
    ShadowManager::sObjectFlags = [](const KedoObject* o, unsigned int& f) {
        auto it = flags.find(o);
        if (it == flags.end()) return false;
        f = it->second;
        return true;
    };
    for (const Case& c : cases) {
        KedoObject* o = objects[c.object];
        EXPECT_EQ(ShadowManager::ValidShadowCaster(o), c.casts) << c.object;
        EXPECT_EQ(ShadowManager::StaticShadowCaster(o), c.castsStatic) << c.object;
        EXPECT_EQ(ShadowManager::ReceiveStaticShadows(o), c.receivesStatic) << c.object;
        EXPECT_EQ(ShadowManager::ReceiveDynamicShadows(o), c.receivesDynamic) << c.object;
    }
}

// Signs are ignored, and ties follow a fixed preference. When y shares the smallest size it wins,
// as in (0, 0, 1) and (0.5, -0.5, 0.5); when x and z tie below y, as in (0, -1, 0), x is taken.
// Exact comparison is fine because the function returns constant axes.
TEST(ShadowManagerTest, TheUpHintIsTheAxisOfTheSmallestComponent) {
    struct Case {
        KedoVector3 d, up;
    } cases[] = {{{0, -1, 0}, {1, 0, 0}},          {{0, 0, 1}, {0, 1, 0}},
                 {{1, 0, 0}, {0, 1, 0}},           {{0.6f, -0.7f, 0.2f}, {0, 0, 1}},
                 {{0.2f, -0.7f, 0.6f}, {1, 0, 0}}, {{0.5f, -0.5f, 0.5f}, {0, 1, 0}}};
    for (const Case& c : cases) {
        const KedoVector3 up = ShadowManager::UpHint(c.d);
        EXPECT_EQ(up.x, c.up.x) << c.d.x << "," << c.d.y << "," << c.d.z;
        EXPECT_EQ(up.y, c.up.y) << c.d.x << "," << c.d.y << "," << c.d.z;
        EXPECT_EQ(up.z, c.up.z) << c.d.x << "," << c.d.y << "," << c.d.z;
    }
}

// The limit is reached at a radius of about 50. At 40 the distance is about 8000 and the angle
// stays at 0.01; at 60 it would be about 12000, so it is cut to 10000 and the angle grows to about
// 0.012.
TEST(ShadowManagerTest, AHugeCasterIsViewedFromTenThousandWithAWiderAngle) {
    struct Case {
        float r, distance, angle;
    } cases[] = {{5.0f, 5.0f / std::sin(0.005f), 0.01f},
                 {40.0f, 40.0f / std::sin(0.005f), 0.01f}, // 8000: still within reach
                 {60.0f, 10000.0f, 2.0f * std::asin(0.006f)},
                 {100.0f, 10000.0f, 2.0f * std::asin(0.01f)}};
    for (const Case& c : cases) {
        float distance = 0, angle = 0;
        ShadowManager::Framing(c.r, distance, angle);
        // The tolerance scales with the distance, as float rounding does.
        EXPECT_NEAR(distance, c.distance, c.distance * 1e-5f) << c.r;
        EXPECT_NEAR(angle, c.angle, 1e-6f) << c.r;
    }
}

// The first table checks sizes for each group of slots and the position of the group's first one.
// The lists after it spell out the positions in full, so a mistake in the constructor's index
// arithmetic cannot be repeated here.
TEST_F(ShadowCollectorTest, TheSlotsLieInTheSharedArea) {
    struct Case {
        int first, last, x0, y0, render, texture;
    } cases[] = {{0, 0, 0, 0, 256, 128}, {1, 4, 256, 0, 128, 64}, {5, 20, 0, 256, 64, 32}};
    for (const Case& c : cases) {
        for (int i = c.first; i <= c.last; ++i) {
            EXPECT_EQ(collector.GetDynamicSlot(i).GetRenderSize(), c.render) << i;
            EXPECT_EQ(collector.GetDynamicSlot(i).GetTextureSize(), c.texture) << i;
        }
        EXPECT_EQ(collector.GetDynamicSlot(c.first).GetX(), c.x0);
        EXPECT_EQ(collector.GetDynamicSlot(c.first).GetY(), c.y0);
    }
    // Entry i - 1 belongs to slot i, as slot 0 was checked above. From the fifth entry on, the
    // small slots run in blocks of four: two across, then two below.
    const int places[][2] = {{256, 0},   {384, 0},   {256, 128}, {384, 128}, {0, 256},
                             {64, 256},  {0, 320},   {64, 320},  {128, 256}, {192, 256},
                             {128, 320}, {192, 320}, {256, 256}, {320, 256}, {256, 320},
                             {320, 320}, {384, 256}, {448, 256}, {384, 320}, {448, 320}};
    for (int i = 1; i < ShadowCollector::kDynamicSlots; ++i) {
        EXPECT_EQ(collector.GetDynamicSlot(i).GetX(), places[i - 1][0]) << i;
        EXPECT_EQ(collector.GetDynamicSlot(i).GetY(), places[i - 1][1]) << i;
    }
    const int statics[][2] = {{0, 0}, {128, 0}, {0, 128}, {128, 128}};
    for (int i = 0; i < ShadowCollector::kStaticSlots; ++i) {
        EXPECT_EQ(collector.GetStaticSlot(i).GetX(), statics[i][0]) << i;
        EXPECT_EQ(collector.GetStaticSlot(i).GetY(), statics[i][1]) << i;
        EXPECT_EQ(collector.GetStaticSlot(i).GetRenderSize(), 128) << i;
        EXPECT_EQ(collector.GetStaticSlot(i).GetTextureSize(), 64) << i;
    }
}

// Casters are offered on both lists so that GenerateMaps gets past its check for empty lists and
// stops at the missing light.
TEST_F(ShadowCollectorTest, WithoutASunNoMapsAreMade) {
    KedoCamera camera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f);
    camera.mShadowCameraCount = 3; // left over from another view
    collector.BeginFrameWithLight(nullptr);
    collector.Offer(objects[0], 2, false);
    collector.Offer(objects[1], 1, true);
    collector.GenerateMaps(&camera);
    // The count must drop to 0 even though the call returns early.
    EXPECT_EQ(camera.mShadowCameraCount, 0);
    EXPECT_FALSE(collector.GetDynamicSlot(0).HasCamera());
    // The static entry must stay undrawn, or a later frame with a light would skip it and list a
    // slot with no drawing.
    EXPECT_FALSE(collector.GetStatic(0).rendered);
}

// The weights 3, 2 and 1 keep the offer order, so the expected sequence is simply the objects as
// offered.
TEST_F(ShadowCollectorTest, TheWalkVisitsEachDynamicEntryOnce) {
    EXPECT_FALSE(collector.ResetList());
    for (int i = 0; i < 3; ++i) collector.Offer(objects[i], 3.0f - i, false);
    std::vector<KedoObject*> seen;
    // ResetList already stands on the first entry, so the body runs before NextShadow is asked; a
    // plain while loop on NextShadow would skip the heaviest caster.
    if (collector.ResetList()) {
        do seen.push_back(collector.CurrentObject());
        while (collector.NextShadow());
    }
    EXPECT_EQ(seen, (std::vector<KedoObject*>{objects[0], objects[1], objects[2]}));
    // Asking again after the end must not step past the count.
    EXPECT_FALSE(collector.NextShadow());
    collector.EndFrame();
    EXPECT_EQ(collector.GetDynamicCount(), 0);
    EXPECT_FALSE(collector.ResetList());
}
