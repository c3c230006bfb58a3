#include "game/shell/widgets/JIStickConsoleMenu.h"

#include <string>

#include "game/app/GameFeature.h"
#include "game/shell/JoystickInterface.h"
#include "game/shell/widgets/JIFTextButton.h"
#include "game/shell/widgets/PanelFixture_test.h"
#include "game/views/ViewManager.h"

namespace {

class StickConsoleMenuTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        LoadTexts();
        menu.Init();
    }
    void TearDown() override {
        menu.HideMenu();
        PanelFixture::TearDown();
    }
    // A menu of `rows` entries of the given kind, named "row0", "row1", ...
    StickConsoleMenuItem* Menu(int rows, int kind = 6) {
        root = std::make_unique<StickConsoleMenuItem>("root", "", 2, 0.0f, 100.0f);
        for (int i = 0; i < rows; ++i) {
            const std::string name = "row" + std::to_string(i);
            root->mChildren.Append(new StickConsoleMenuItem(name.c_str(), "", kind, 0.0f, 1.0f));
        }
        return root.get();
    }
    // The shown rows' labels, top to bottom.
    static std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        if (!JIStickConsoleMenu::m_pJIManager || !JIStickConsoleMenu::m_pJIManager->mCurScreen) return rows;
        for (IFObject* object : JIStickConsoleMenu::m_pJIManager->mCurScreen->Objects())
            rows.push_back(Narrow(static_cast<JIFTextButton*>(object)->mText));
        return rows;
    }
    static const JIFTextButton* Row(size_t i) {
        return static_cast<JIFTextButton*>(JIStickConsoleMenu::m_pJIManager->mCurScreen->Objects()[i]);
    }

    JIStickConsoleMenu menu;
    std::unique_ptr<StickConsoleMenuItem> root;
    SCEditValue value{};
};

// A page holds 13 rows: a menu of 13 never scrolls, one of 14 does, and selecting a row beyond the
// page makes it the first row shown. The rows stand 15 apart from y 100.
TEST_F(StickConsoleMenuTest, ThirteenRowsNeverScrollFourteenDo) {
    struct Case {
        int rows;
        int selected;
        bool scrolling;
        int firstRow;
        int shown;
    };
    const Case cases[] = {
        {13, 0, false, 0, 13}, {13, 12, false, 0, 13}, {14, 0, true, 0, 14},
        {14, 13, true, 0, 14}, {20, 15, true, 15, 5},  {20, 3, true, 0, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, row " + std::to_string(c.selected));
        menu.mFirstRow = 0;
        StickConsoleMenuItem* item = Menu(c.rows);
        item->mSelected = c.selected;
        menu.DrawMenu(item, false, value);
        EXPECT_EQ(menu.mScrolling, c.scrolling);
        EXPECT_EQ(menu.mFirstRow, c.firstRow);
        EXPECT_EQ(menu.mCount, c.rows);
        const std::vector<std::string> rows = Rows();
        ASSERT_EQ(int(rows.size()), c.shown);
        EXPECT_EQ(rows[0], "row" + std::to_string(c.firstRow));
        EXPECT_FLOAT_EQ(Row(0)->mY, 100);
        EXPECT_FLOAT_EQ(Row(rows.size() - 1)->mY, 100 + 15 * float(rows.size() - 1));
        EXPECT_FLOAT_EQ(Row(0)->mX, 230);
    }
}

// Walking down a scrolling menu row by row, as the console does (move, then draw), keeps the
// selected row on the page and ends with the last row shown; walking back up ends with the first.
// While editing the page stays.
TEST_F(StickConsoleMenuTest, StickMovesKeepTheSelectedRowOnThePage) {
    StickConsoleMenuItem* item = Menu(16);
    menu.DrawMenu(item, false, value);
    auto shown = [](int row) {
        const std::vector<std::string> rows = Rows();
        return std::find(rows.begin(), rows.end(), "row" + std::to_string(row)) != rows.end();
    };
    for (int s = 1; s < 16; ++s) {
        item->mSelected = s;
        menu.OnStickDown();
        menu.DrawMenu(item, false, value);
        EXPECT_TRUE(shown(s)) << s;
    }
    EXPECT_EQ(menu.mFirstRow, 2);
    EXPECT_EQ(Rows().back(), "row15");
    for (int s = 14; s >= 0; --s) {
        item->mSelected = s;
        menu.OnStickUp();
        menu.DrawMenu(item, false, value);
        EXPECT_TRUE(shown(s)) << s;
    }
    EXPECT_EQ(menu.mFirstRow, 0);
    EXPECT_EQ(Rows().front(), "row0");

    item->mSelected = 13;
    menu.DrawMenu(item, true, value);
    menu.OnStickDown();
    menu.OnStickDown();
    EXPECT_EQ(menu.mFirstRow, 0);
}

// The rows read as their own text, cut to 31 characters, never as a text key; the kinds that mark
// their rows add the mark; the row being edited shows its value with the edited component in
// brackets (the index brought to the last component), and kinds without a value show the name.
TEST_F(StickConsoleMenuTest, RowTexts) {
    SCEditValue ints{};
    ints.integers[0] = 7, ints.integers[1] = -2, ints.integers[2] = 9, ints.integers[3] = 4;
    SCEditValue floats{};
    floats.floats[0] = 1.5f, floats.floats[1] = 0.25f, floats.floats[2] = -3.0f, floats.floats[3] = 2.0f;
    SCEditValue on{};
    on.on = 1;
    const SCEditValue off{};
    struct Case {
        const char* name;
        int kind;
        bool edited;
        const SCEditValue& value;
        int index;
        const char* text;
    };
    const Case cases[] = {
        {"gravity", 1, false, ints, 0, "gravity [HIDDEN]"},
        {"render", 2, false, ints, 0, "render >>"},
        {"blob", 16, false, ints, 0, "blob [BINARY]"},
        {"speed", 7, false, floats, 0, "speed"},
        {"gravity", 1, true, ints, 0, "gravity"},
        {"render", 2, true, ints, 0, "render"},
        {"blob", 16, true, ints, 0, "blob"},
        {"odd", 99, true, ints, 0, "odd"},
        {"odd", -4, true, ints, 0, "odd"},
        {"reset", 3, true, ints, 0, "reset <Accept again to execute>"},
        {"fog", 5, true, on, 0, "fog <ON>"},
        {"fog", 17, true, off, 0, "fog <OFF>"},
        {"count", 6, true, ints, 3, "count <7>"},
        {"speed", 19, true, floats, 0, "speed <1.5000>"},
        {"size", 10, true, ints, 5, "size 7 <-2>"},
        {"size", 22, true, ints, -1, "size <7> -2"},
        {"box", 12, true, ints, 2, "box 7 -2 <9> 4"},
        {"pos", 14, true, floats, 1, "pos 1.5000 <0.2500> -3.0000"},
        {"quat", 27, true, floats, 9, "quat 1.5000 0.2500 -3.0000 <2.0"},
        {"a_rather_long_variable_name_of_forty", 6, false, ints, 0, "a_rather_long_variable_name_of_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.kind));
        StickConsoleMenuItem item(c.name, "", c.kind, 0.0f, 1.0f);
        char text[JIStickConsoleMenu::kRowChars + 1];
        JIStickConsoleMenu::RowText(item, c.edited, c.value, c.index, text);
        EXPECT_STREQ(text, c.text);
    }
}

// Drawn rows show those texts: the selected row green, the edited one magenta, the others white.
TEST_F(StickConsoleMenuTest, RowsShowTheirTextsInTheirColours) {
    StickConsoleMenuItem* item = Menu(3, 10);
    item->mSelected = 1;
    value.integers[0] = 3, value.integers[1] = 4;
    for (int i = 0; i < 5; ++i) menu.OnStickRight(); // component index 5
    menu.DrawMenu(item, true, value);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"row0", "row1 3 <4>", "row2"}));
    const KedoColorValue magenta{0.9f, 0.0f, 0.9f, 1.0f}, white{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(Row(1)->mColors[0].g, magenta.g);
    EXPECT_EQ(Row(1)->mColors[0].r, magenta.r);
    EXPECT_EQ(Row(0)->mColors[0].g, white.g);
    menu.DrawMenu(item, false, value);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"row0", "row1", "row2"}));
    EXPECT_FLOAT_EQ(Row(1)->mColors[0].g, 0.9f);
    EXPECT_FLOAT_EQ(Row(1)->mColors[0].r, 0.0f);
}

// A null item leaves the rows shown before; a null entry in a menu is left out; showing adds the
// render hook of the current view and hiding removes it with the rows. The menu's own screen
// changes are not the shell's: they are not traced.
TEST_F(StickConsoleMenuTest, NullItemsShowAndHide) {
    const VIEW_ID view = VIEW_ID(14); // the shell's
    ViewManager::SetCurrentView(view);
    const int hooks = GameFeature::RenderCount(view);
    menu.ShowMenu();
    EXPECT_EQ(GameFeature::RenderCount(view), hooks + 1);
    menu.DrawMenu(Menu(2), false, value);
    const JIFManager* manager = JIStickConsoleMenu::m_pJIManager;
    menu.DrawMenu(nullptr, false, value);
    EXPECT_EQ(JIStickConsoleMenu::m_pJIManager, manager);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"row0", "row1"}));

    StickConsoleMenuItem* item = Menu(2);
    item->mChildren.Append(nullptr);
    item->mChildren.Append(new StickConsoleMenuItem("last", "", 6, 0.0f, 1.0f));
    menu.DrawMenu(item, false, value);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"row0", "row1", "last"}));

    menu.HideMenu();
    EXPECT_EQ(JIStickConsoleMenu::m_pJIManager, nullptr);
    EXPECT_EQ(GameFeature::RenderCount(view), hooks);
    EXPECT_TRUE(Rows().empty());
    ViewManager::ClearCurrentView(view);
    EXPECT_EQ(TraceLines(), Lines{});
}

} // namespace
