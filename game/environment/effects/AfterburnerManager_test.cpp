// Afterburner flames: which craft and exhausts get them, how long they burn and when the flare shows.
#include "game/environment/effects/AfterburnerManager.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Radians per half turn. The flame's base length is throttle times this times the burner's size.
constexpr float kPi = 3.14159265f;

// The manager's table and motion hook are static, so they outlive a test. The fixture empties the
// table before and after each one, and tests can then count on slot 0 being the first craft they
// add.
class AfterburnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        AfterburnerManager::Release();
        motion.clear();
        // The lambda captures nothing, so it converts to the plain function pointer that sMotion
        // is; that is why the motion map is a static member. A craft missing from the map gives
        // false and leaves speed and throttle unwritten.
        AfterburnerManager::sMotion = [](const KedoObject* o, float& speed, float& throttle) {
            auto it = motion.find(o);
            if (it == motion.end()) return false;
            speed = it->second.first;
            throttle = it->second.second;
            return true;
        };
    }
    void TearDown() override {
        // The records hold uncounted pointers to craft and exhaust nodes, so the table is emptied
        // before the craft are released below.
        AfterburnerManager::Release();
        AfterburnerManager::sMotion = nullptr;
        for (KedoObject* o : made) o->Release();
    }
    // A craft whose tree has child nodes of these names, in order.
    KedoObject* Craft(const std::vector<std::string>& nodes) {
        auto* root = new (false) KedoObject;
        root->SetName("craft");
        for (const std::string& name : nodes) {
            auto* node = new (false) KedoObject;
            node->SetName(name.c_str());
            CalcStrID(name.c_str(), 0); // recorded, as mesh node names are
            node->Attach(root);
            // Drops the reference from creation. The tree keeps the node from here on, and tests
            // still find it by name later.
            node->Release();
        }
        made.push_back(root);
        return root;
    }
    static inline std::map<const KedoObject*, std::pair<float, float>> motion;
    std::vector<KedoObject*> made;
};

} // namespace

TEST_F(AfterburnerTest, ExhaustNodesAreFoundByName) {
    struct Case {
        std::vector<std::string> nodes;
        bool registered;
        int burners;
    } cases[] = {
        {{"body", "gun"}, false, 0},
        {{"exhaust_o1"}, true, 1},
        {{"exhaust_b1", "exhaust_o2", "exhaust_x"}, true, 2},
        {{"exhaust_o1", "exhaust_o2", "exhaust_b1", "exhaust_b2", "exhaust_o3", "exhaust_o4"}, true, 4},
        {{"exhaust", "exhaust_"}, false, 0}};
    for (const Case& c : cases) {
        KedoObject* craft = Craft(c.nodes);
        EXPECT_EQ(AfterburnerManager::AddObject(craft), c.registered) << c.nodes[0];
        if (!c.registered) continue;
        // Craft from earlier cases stay registered, so the current one is the last record, not
        // slot 0.
        const auto& record = AfterburnerManager::GetRecord(AfterburnerManager::GetCount() - 1);
        EXPECT_EQ(record.count, c.burners) << c.nodes[0];
    }
    // Six exhausts: the first four found burn.
    const auto& six = AfterburnerManager::GetRecord(AfterburnerManager::GetCount() - 1);
    // The last case registers nothing, so the newest record is still the craft with six. Its nodes
    // are taken in child order: o1, o2, b1, b2 fill slots 0 to 3, while o3 and o4 find no room.
    // Slot 0 therefore has the orange colour and slot 2 the blue.
    EXPECT_STREQ(six.burners[3].node->GetName(), "exhaust_b2");
    EXPECT_FLOAT_EQ(six.burners[0].outer.g, 0.5f);
    EXPECT_FLOAT_EQ(six.burners[2].outer.b, 1.0f);
}

TEST_F(AfterburnerTest, FifteenCraftAtMostAndRemovalCompacts) {
    std::vector<KedoObject*> craft;
    for (int i = 0; i < 16; ++i) craft.push_back(Craft({"exhaust_o1"}));
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(AfterburnerManager::AddObject(craft[i])) << i;
    EXPECT_FALSE(AfterburnerManager::AddObject(craft[15]));
    EXPECT_FALSE(AfterburnerManager::AddObject(craft[3])); // a full table refuses a listed one too
    EXPECT_EQ(AfterburnerManager::GetCount(), 15);
    EXPECT_TRUE(AfterburnerManager::RemoveObject(craft[0]));
    EXPECT_FALSE(AfterburnerManager::RemoveObject(craft[0]));
    EXPECT_EQ(AfterburnerManager::GetRecord(0).object, craft[14]); // the last moved into the gap
    // craft[14] now sits in slot 0, yet it is still found, because removal goes by the object and
    // not by its former place.
    for (int i = 1; i < 15; ++i) EXPECT_TRUE(AfterburnerManager::RemoveObject(craft[i]));
    EXPECT_EQ(AfterburnerManager::GetCount(), 0);
}

TEST_F(AfterburnerTest, ReRegisteringRescansAndAMissionEndClears) {
    KedoObject* craft = Craft({"exhaust_o1"});
    EXPECT_TRUE(AfterburnerManager::AddObject(craft));
    // With room in the table, a listed craft is accepted again and keeps its single record, so the
    // count stays at 1.
    EXPECT_TRUE(AfterburnerManager::AddObject(craft));
    EXPECT_EQ(AfterburnerManager::GetCount(), 1);
    AfterburnerManager::Release();
    EXPECT_EQ(AfterburnerManager::GetCount(), 0);
    // Slot 0 lies past the count now, but GetRecord only indexes the fixed array. The old pointer
    // must be gone as well, not merely left uncounted.
    EXPECT_EQ(AfterburnerManager::GetRecord(0).object, nullptr);
}

TEST_F(AfterburnerTest, StillCraftShowNoFlame) {
    KedoObject* craft = Craft({"exhaust_o1", "exhaust_b1"});
    ASSERT_TRUE(AfterburnerManager::AddObject(craft));
    struct Case {
        float speed, throttle;
        bool active;
    } cases[] = {{0.0f, 1.0f, false},
                 {0.0009f, 1.0f, false},
                 {0.001f, 0.0f, true},
                 {0.002f, 0.0f, true},
                 {50, 1, true}};
    // Speed alone decides whether the burners are lit: full throttle at 0.0009 shows nothing,
    // while a closed throttle at exactly 0.001 does. Both burners share the craft's motion and
    // must agree.
    for (const Case& c : cases) {
        motion[craft] = {c.speed, c.throttle};
        AfterburnerManager::Update(1.0f / 30.0f);
        const auto& record = AfterburnerManager::GetRecord(0);
        for (int k = 0; k < record.count; ++k) {
            EXPECT_EQ(record.burners[k].active != 0, c.active) << c.speed;
            if (!c.active) continue;
            // The throttle counts as at least 0.2, so a moving craft with a closed throttle keeps
            // a short flame. The flicker shifts it by up to 0.2 either way; the upper end is
            // excluded.
            const float base = std::max(c.throttle, 0.2f) * kPi * record.burners[k].size;
            EXPECT_GE(record.burners[k].length, base - 0.2f) << c.speed;
            EXPECT_LT(record.burners[k].length, base + 0.2f) << c.speed;
        }
    }
}

// The flare's flicker is a random draw, taken only for a burner that faces the camera; a run that
// draws nothing takes the same draws.
TEST_F(AfterburnerTest, FlaresDrawTheSameRandomNumbersDrawnOrNot) {
    // The destructor also runs when a failed ASSERT returns early, so later tests do not inherit a
    // run with drawing switched off.
    struct DrawingRestored {
        ~DrawingRestored() { KedoVideo::SetDrawing(true); }
    } restore;
    KedoObject* craft = Craft({"exhaust_o1", "exhaust_b1", "exhaust_o2"});
    // Exhausts point along their node's z: the camera looks along +z, so only a node turned about
    // y by a half turn points back at it.
    auto* away = static_cast<KedoObject*>(craft->Find(CalcStrCRC("exhaust_o1", 0)));
    auto* back = static_cast<KedoObject*>(craft->Find(CalcStrCRC("exhaust_b1", 0)));
    auto* aside = static_cast<KedoObject*>(craft->Find(CalcStrCRC("exhaust_o2", 0)));
    ASSERT_TRUE(away && back && aside);
    // The components are the sine and cosine of half the angle. Here y = 1 and w = 0 make 180
    // degrees; below, y = w = 0.7071 make 90 degrees, which puts that exhaust across the view. The
    // first node stays unturned and points away.
    back->SetRotation(KedoQuaternion(0.0f, 1.0f, 0.0f, 0.0f));
    aside->SetRotation(KedoQuaternion(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    ASSERT_TRUE(AfterburnerManager::AddObject(craft));
    motion[craft] = {50.0f, 1.0f};
    AfterburnerManager::Update(1.0f / 30.0f);
    auto* camera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f);

    KedoSeed(77);
    KedoRandFloat(); // the one burner that faces the camera
    // The number that follows exactly one float draw from this seed. Rendering from the same seed
    // must leave the generator at this point, so an extra or a missing draw shows up as another
    // number.
    const unsigned int expected = KedoRand();
    for (bool drawn : {true, false}) {
        KedoVideo::SetDrawing(drawn);
        // The render colour is static and shared, so Render has to leave its alpha as it found it.
        const KedoColorValue colour = KedoCamera::mRenderColor;
        KedoSeed(77);
        AfterburnerManager::Render(camera);
        EXPECT_EQ(KedoRand(), expected) << drawn;
        EXPECT_EQ(KedoCamera::mRenderColor.a, colour.a) << drawn;
    }
    camera->Release();
}

TEST(AfterburnerFormulaTest, FlameLengthAndFlareFacing) {
    // A flicker of 0.5 adds nothing, 0 takes off 0.2 and 1 adds 0.2. For size 2, a closed throttle
    // counts as 0.2 and gives 1.257, or 1.057 at the lowest flicker; throttle 0.75 gives 4.712 +
    // 0.2 = 4.912.
    EXPECT_FLOAT_EQ(AfterburnerManager::FlameLength(2.0f, 0.0f, 0.5f), 0.2f * kPi * 2.0f);
    EXPECT_FLOAT_EQ(AfterburnerManager::FlameLength(2.0f, 0.0f, 0.0f), 0.2f * kPi * 2.0f - 0.2f);
    EXPECT_FLOAT_EQ(AfterburnerManager::FlameLength(2.0f, 0.75f, 1.0f), 0.75f * kPi * 2.0f + 0.2f);
    const KedoVector3 front(0, 0, 1);
    struct Case {
        float degrees; // between the exhaust's axis and the direction back to the camera
        bool flare;
    } cases[] = {{0, true}, {45, true}, {59.9f, true}, {60, false}, {90, false}, {180, false}};
    for (const Case& c : cases) {
        const float r = c.degrees * 0.0174532925f;
        // At 0 degrees the axis is (0, 0, -1), straight back at the camera, and larger angles
        // swing it towards +x. The flare needs a cosine above one half: 59.9 degrees gives 0.5015
        // and shows, 60 degrees does not.
        const KedoVector3 axis(std::sin(r), 0.0f, -std::cos(r));
        EXPECT_EQ(AfterburnerManager::FlareFacing(axis, front) > 0.0f, c.flare) << c.degrees;
    }
}
