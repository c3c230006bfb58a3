/*
 * Checks how item configurations and world-file entries are read and then queried. The fixture
 * writes small config and world texts, fills the manager from "itemdesc.cfg" before each test and
 * empties it afterwards, since the manager's lists are static and would otherwise carry over. A
 * test then loads one world file, which relies on the configurations already being there, and asks
 * for the items of a name and their field values. The expected numbers come straight from the
 * texts near the top, so a change there must be followed in the tests.
 */
#include "game/missions/ItemManager.h"

#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "game/missions/MissionWorld_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace missiontest;

namespace {

// Order matters here, as the tests index the configurations as they are listed: 0 and 1 are the
// two "Powerup" entries of types 1 and 2, 2 is "Base" with one field more than the five that take
// part, 3 is "Odd" with an unknown field kind, and 4 is "Faceless", whose mesh does not exist.
const char* kItemDesc = R"(
ItemDesc("Powerup") { Label("ammo"); Model("crate.msh"); Scale(2.0); Type(1);
    Field("amount", 0, 25.0); Field("note", 1, "none"); }
ItemDesc("Powerup") { Model("crate.msh"); Type(2); Field("amount", 0, 50.0); }
ItemDesc("Base") { Model("crate.msh"); Type(0); Color(1, 2, 3, 4);
    Field("f1", 0, 1.0); Field("f2", 0, 2.0); Field("f3", 0, 3.0); Field("f4", 0, 4.0); Field("f5", 0, 5.0);
    Field("sixth", 0, 6.0); }
ItemDesc("Odd") { Model("crate.msh"); Field("strange", 7, 9.5); }
ItemDesc("Faceless") { Model("nosuchmesh.msh"); }
NotAnItemDesc("x") { Model("crate.msh"); }
)";

// Two of the four entries survive: type 3 matches no "Powerup" configuration, and "Faceless" has
// no model. The capitals of NOTE test the case-folded match against the field "note".
const char* kPicking = R"(
Item("Powerup") { Type(2); Position(1.0, 2.0, 3.0); amount(70.0); }
Item("Powerup") { Type(1); NOTE("hello"); rotation(0.0, 0.0, 1.0, 0.0); }
Item("Powerup") { Type(3); }
Item("Faceless") { Type(0); }
)";

// Longer than the 31 characters kept of a name.
const std::string kLongName(100, 'n');
// Longer than both text limits: 31 characters for a configuration's default, 255 for an item's own
// value.
const std::string kLongText(400, 't');

class ItemTest : public MissionWorldTest {
protected:
    void PutFiles() override {
        MissionWorldTest::PutFiles();
        Put("itemdesc.cfg", kItemDesc);
        Put("picking.wld", kPicking);
        Put("fields.wld", R"(Item("Base") { Type(0); f5(50.0); sixth(60.0); })");
        Put("early.wld", R"(Item("Powerup") { amount(99.0); Type(1); })");
        std::string many;
        // Sixty entries exceed the 50 that the limit test asks for.
        for (int i = 0; i < 60; ++i) many += "Item(\"Powerup\") { Type(1); }\n";
        Put("many.wld", many);
        Put("long.cfg", "ItemDesc(\"" + kLongName + "\") { Model(\"crate.msh\"); Field(\"text\", 1, \"" +
                            kLongText + "\"); }");
        // The entry uses the first 31 characters of the name because the configuration is stored
        // under its cut name and names must match exactly.
        Put("long.wld",
            "Item(\"" + kLongName.substr(0, 31) + "\") { Type(0); text(\"" + kLongText + "\"); }");
    }
    void SetUp() override {
        MissionWorldTest::SetUp();
        // Emptied before reading, so that configs[0] is the first configuration of this test's own
        // file.
        ItemManager::ClearItemLists();
        ASSERT_TRUE(ProcessConfig("itemdesc.cfg", ItemManager::ListScopeHandler, false));
    }
    void TearDown() override {
        ItemManager::ClearItemLists();
        MissionWorldTest::TearDown();
    }
    // Reads the item entries of a world file.
    static void LoadItems(const char* file) {
        // The tree stays in scope for the whole loop because the entries are read out of its
        // global scope.
        PTree tree;
        ASSERT_TRUE(tree.AddFile(file));
        FScope* global = tree.GetGlobalScope();
        while (FScope* entry = global->NextFunction()) ItemManager::LoadItem(entry);
    }
    static std::vector<ItemDescriptor> Items(const char* config, int maximum = 50) {
        // One element more than asked for keeps data() usable even for a maximum of 0; the resize
        // then trims the vector to the number GetItems reports.
        std::vector<ItemDescriptor> out(std::size_t(maximum) + 1);
        out.resize(std::size_t(ItemManager::GetItems(config, maximum, out.data())));
        return out;
    }
};

TEST_F(ItemTest, ConfigsAreReadWithTheirDefaults) {
    const auto& configs = ItemManager::GetConfigs();
    ASSERT_EQ(configs.size(), 5u); // the scope of another name is skipped
    EXPECT_STREQ(configs[0].label, "ammo");
    EXPECT_FLOAT_EQ(configs[0].scale, 2.0f);
    // The second "Powerup" gives neither scale nor color, so 1.0 and 255 are the defaults.
    EXPECT_FLOAT_EQ(configs[1].scale, 1.0f);
    EXPECT_FLOAT_EQ(configs[1].color[3], 255.0f);
    EXPECT_FLOAT_EQ(configs[2].color[2], 3.0f);
    EXPECT_EQ(configs[2].fields.size(), 6u);
    // A field of no known kind is a number field.
    EXPECT_EQ(configs[3].fields[0].kind, ItemConfigField::kFloat);
    EXPECT_FLOAT_EQ(configs[3].fields[0].defaultFloat, 9.5f);
}

TEST_F(ItemTest, AnItemPicksTheSameNamedConfigOfItsType) {
    LoadItems("picking.wld");
    const std::vector<ItemDescriptor> items = Items("Powerup");
    // Items come back in world-file order, so items[0] is the type 2 entry and items[1] the type 1
    // entry.
    ASSERT_EQ(items.size(), 2u); // no config of type 3, and no model for the faceless one
    EXPECT_EQ(ItemManager::GetItemType(items[0]), 2);
    EXPECT_EQ(ItemManager::GetItemType(items[1]), 1);
    EXPECT_FLOAT_EQ(items[0].placement.position.z, 3.0f);
    // Rotation (w, x, y, z) = half a turn about y.
    EXPECT_NEAR(items[1].placement.right.x, -1.0f, 1e-6f);
    float amount = 0.0f;
    EXPECT_TRUE(ItemManager::GetItemFieldFloat(items[0], "amount", amount));
    EXPECT_FLOAT_EQ(amount, 70.0f);
    // A field the entry does not give keeps the config's default.
    EXPECT_TRUE(ItemManager::GetItemFieldFloat(items[1], "amount", amount));
    EXPECT_FLOAT_EQ(amount, 25.0f);
    // Set case-folded, asked for exactly.
    char note[8] = "xxxxxxx";
    EXPECT_TRUE(ItemManager::GetItemFieldString(items[1], "note", sizeof note, note));
    EXPECT_STREQ(note, "hello");
    // The entry's own spelling is no help when asking: only the configuration's "note" is found.
    EXPECT_FALSE(ItemManager::GetItemFieldString(items[1], "NOTE", sizeof note, note));
    EXPECT_TRUE(Items("powerup").empty());
}

TEST_F(ItemTest, OnlyTheFirstFiveFieldsTakePart) {
    LoadItems("fields.wld");
    const std::vector<ItemDescriptor> items = Items("Base");
    ASSERT_EQ(items.size(), 1u);
    float value = -1.0f;
    EXPECT_TRUE(ItemManager::GetItemFieldFloat(items[0], "f5", value));
    EXPECT_FLOAT_EQ(value, 50.0f);
    // Set back to -1 so that the check below can tell an untouched output from one that was
    // written.
    value = -1.0f;
    EXPECT_FALSE(ItemManager::GetItemFieldFloat(items[0], "sixth", value));
    EXPECT_FLOAT_EQ(value, -1.0f);
}

// The entry gives amount 99 before its type. The value read back is 25, the default of the type 1
// configuration, so world files must put the type ahead of the fields.
TEST_F(ItemTest, FieldsBeforeTheTypeAreLost) {
    LoadItems("early.wld");
    const std::vector<ItemDescriptor> items = Items("Powerup");
    ASSERT_EQ(items.size(), 1u);
    float amount = 0.0f;
    ASSERT_TRUE(ItemManager::GetItemFieldFloat(items[0], "amount", amount));
    EXPECT_FLOAT_EQ(amount, 25.0f);
}

TEST_F(ItemTest, GetItemsNeverWritesPastItsMaximum) {
    LoadItems("many.wld");
    std::vector<ItemDescriptor> out(51);
    // Index 50 is the first element past the maximum; it must still hold this value after the
    // call.
    out[50].config = 12345; // sentinel
    EXPECT_EQ(ItemManager::GetItems("Powerup", 50, out.data()), 50);
    EXPECT_EQ(out[50].config, 12345);
}

TEST_F(ItemTest, OverlongTextsAreCut) {
    ItemManager::ClearItemLists();
    ASSERT_TRUE(ProcessConfig("long.cfg", ItemManager::ListScopeHandler, false));
    ASSERT_EQ(ItemManager::GetConfigs().size(), 1u);
    EXPECT_EQ(std::strlen(ItemManager::GetConfigs()[0].name), 31u);
    EXPECT_EQ(std::strlen(ItemManager::GetConfigs()[0].fields[0].defaultText), 31u);
    LoadItems("long.wld");
    std::vector<ItemDescriptor> out(1);
    ASSERT_EQ(ItemManager::GetItems(kLongName.substr(0, 31).c_str(), 1, out.data()), 1);
    EXPECT_EQ(std::strlen(out[0].texts[0]), 255u);
}

} // namespace
