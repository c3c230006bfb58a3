// Named light classes: the three built-in ones, keyed by name, and a duplicate name kept out.
#include "game/environment/LightClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"

#include <gtest/gtest.h>

TEST(LightClassTest, TheBuiltInClassesAreKeyedByName) {
    KedoStartup::InitEngine();
    LightClass::LightClassInit();
    ASSERT_NE(classList, nullptr);
    EXPECT_EQ(classList->GetCount(), 3);
    struct Case {
        const char* name;
        unsigned int id;
        LightType type;
    } cases[] = {{"pointlight", 0x4C504E54u, LIGHT_POINT},
                 {"spotlight", 0x4C535054u, LIGHT_SPOT},
                 {"directionlight", 0x4C444952u, LIGHT_DIRECTIONAL}};
    for (const Case& c : cases) {
        auto* node = classList->Find(CalcLowerCRC(c.name, 0));
        ASSERT_NE(node, nullptr) << c.name;
        const LightClass* light = node->GetValue();
        EXPECT_EQ(light->mId, c.id) << c.name;
        EXPECT_EQ(light->mDesc.type, unsigned(c.type)) << c.name;
        EXPECT_EQ(light->mDesc.range, 1e15f) << c.name;
        EXPECT_EQ(light->mDesc.constantAttenuation, 1.0f) << c.name;
        EXPECT_EQ(light->mFlag, 1) << c.name;
    }
    // A second class of an existing name is not entered; the first stays.
    LightClass duplicate(0x58585858u, "spotlight", LIGHT_POINT);
    EXPECT_FALSE(duplicate.IsListed());
    EXPECT_EQ(classList->GetCount(), 3);
    EXPECT_EQ(classList->Find(CalcLowerCRC("spotlight", 0))->GetValue()->mId, 0x4C535054u);
    LightClass::LightClassCleanup();
    EXPECT_EQ(classList, nullptr);
}
