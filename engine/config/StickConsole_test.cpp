/*
 * Checks the menu, its entries and the console that holds them, with most of the effort spent on
 * who destroys what. The ownership tests empty gMade, build entries with NewItem inside an inner
 * block and hand them to lists, then call ExpectAllFreed once the block has closed and the owner
 * is gone. Menus are followed with a counter instead, which lives outside the menu and so can be
 * read after it is destroyed.
 */
#include "engine/config/StickConsole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// A menu that counts its destructions, to see who deletes it.
class CountingMenu : public StickConsoleMenu {
public:
    explicit CountingMenu(int* destroyed) : mDestroyed(destroyed) {}
    // The count goes through a pointer to the test's own variable, which must outlive the menu.
    ~CountingMenu() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

// Entries are plain records, and the list nodes that point at them live in pool memory, where the
// leak checker sees them as reachable; so the address sanitizer is asked directly whether each one
// was freed.
std::vector<const void*> gMade;

// Nothing here deletes the entry: the caller must append it to a list that will.
StickConsoleMenuItem* NewItem(const char* name) {
    auto* item = new StickConsoleMenuItem(name, "", 3, 0.0f, 1.0f);
    gMade.push_back(item);
    return item;
}

// Without the address sanitizer the loop is compiled out, and the tests are left with their count
// checks alone.
void ExpectAllFreed() {
#if defined(__SANITIZE_ADDRESS__)
    // The recorded pointers dangle by now. Only the address is looked up; the entry itself is not
    // read.
    for (const void* item : gMade) EXPECT_TRUE(__asan_address_is_poisoned(item)) << "entry not destroyed";
#endif
    gMade.clear();
}

TEST(StickConsoleMenuTest, StickMovesTheIndex) {
    struct Case {
        const char* moves; // L and R
        int32_t index;
    };
    // The index stops at zero: "RLLLR" goes 1, 0, 0, 0, 1, so the surplus left moves are not owed
    // when the stick goes right again.
    const Case cases[] = {
        {"", 0}, {"L", 0}, {"RRR", 3}, {"RRRL", 2}, {"RLLLR", 1}, {"LLRRLR", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        StickConsoleMenu menu;
        EXPECT_TRUE(menu.Init());
        for (const char* m = c.moves; *m; ++m) *m == 'L' ? menu.OnStickLeft() : menu.OnStickRight();
        EXPECT_EQ(menu.GetCurrentIndex(), c.index);
    }
}

TEST(StickConsoleMenuTest, InitOnlyTheFirstTime) {
    StickConsoleMenu menu;
    EXPECT_FALSE(menu.IsInitialised());
    EXPECT_FALSE(menu.IsVisible());
    EXPECT_TRUE(menu.Init());
    EXPECT_TRUE(menu.IsInitialised());
    menu.ShowMenu();
    menu.OnStickRight();
    menu.OnStickRight();
    // A second Init still reports success but must keep the index at 2 and the menu shown.
    EXPECT_TRUE(menu.Init());
    EXPECT_EQ(menu.GetCurrentIndex(), 2);
    EXPECT_TRUE(menu.IsVisible());
    menu.HideMenu();
    EXPECT_FALSE(menu.IsVisible());
}

TEST(StickConsoleMenuTest, OtherOperationsChangeNothing) {
    StickConsoleMenu menu;
    menu.Init();
    menu.OnStickRight();
    SCEditValue value{};
    StickConsoleMenuItem item("x", "a.x", 6, 0.0f, 100.0f);
    menu.DrawMenu(&item, true, value);
    // Drawing without an entry has to be accepted too.
    menu.DrawMenu(nullptr, false, value);
    menu.OnStickUp();
    menu.OnStickDown();
    menu.OnStickAccess();
    menu.OnStickBack();
    EXPECT_EQ(menu.GetCurrentIndex(), 1);
    EXPECT_FALSE(menu.IsVisible());
}

TEST(StickConsoleMenuItemTest, TextsAreCutToFitAndNullIsEmpty) {
    // Longer than the name buffer, whose last byte is kept for the terminator.
    std::string longText(200, 'n');
    StickConsoleMenuItem item(longText.c_str(), nullptr, 2, 0.0f, 100.0f);
    EXPECT_EQ(std::strlen(item.mName), size_t(StickConsoleMenuItem::kTextSize - 1));
    EXPECT_STREQ(item.mPath, "");
    item.SetName(nullptr);
    item.SetPath("view.set.cockpit");
    EXPECT_STREQ(item.mName, "");
    EXPECT_STREQ(item.mPath, "view.set.cockpit");
    EXPECT_EQ(item.mSelected, 0);
}

TEST(StickConsoleMenuItemTest, DestroyingAnEntryDestroysItsSubtree) {
    gMade.clear();
    {
        // On the stack, so closing the block destroys it; it is not in gMade, which holds only the
        // five entries made below.
        StickConsoleMenuItem root("root", "", 2, 0.0f, 100.0f);
        StickConsoleMenuItem* a = NewItem("a");
        root.mChildren.Append(a);
        root.mChildren.Append(NewItem("b"));
        a->mChildren.Append(NewItem("a1"));
        a->mChildren.Append(NewItem("a2"));
        EXPECT_EQ(root.mChildren.GetCount(), 2);
        // Frees a1 and a2 while their parent lives on. The list must stay usable, which appending
        // a3 shows.
        a->mChildren.DeleteAll();
        EXPECT_EQ(a->mChildren.GetCount(), 0);
        a->mChildren.Append(NewItem("a3"));
    }
    ExpectAllFreed();
}

TEST(StickConsoleTest, NewConsoleHasEmptyRootsAndNoMenu) {
    StickConsole console;
    for (int i = 0; i < 2; ++i) {
        StickConsoleMenuItem* root = console.GetRoot(i);
        EXPECT_STREQ(root->mName, "");
        EXPECT_STREQ(root->mPath, "");
        EXPECT_EQ(root->mMinimum, 0.0f);
        EXPECT_EQ(root->mMaximum, 100.0f);
        EXPECT_EQ(root->mChildren.GetCount(), 0);
    }
    EXPECT_NE(console.GetRoot(0), console.GetRoot(1));
    EXPECT_EQ(console.GetMenuHandler(), nullptr);
    EXPECT_FALSE(console.OwnsMenu());
}

TEST(StickConsoleTest, TheCallersMenuIsNeverDeletedByTheConsole) {
    int destroyed = 0;
    // Declared outside the block so that it outlives the console: a count above zero could then
    // come only from the console.
    CountingMenu mine(&destroyed);
    {
        StickConsole console;
        console.SetMenuHandler(&mine);
        EXPECT_EQ(console.GetMenuHandler(), &mine);
        EXPECT_FALSE(console.OwnsMenu());
        console.SetMenuHandler(&mine); // again: nothing changes
        EXPECT_EQ(console.GetMenuHandler(), &mine);
    }
    EXPECT_EQ(destroyed, 0);
}

TEST(StickConsoleTest, ReplacingMenus) {
    int destroyed = 0;
    // Declared before the console, so they are destroyed after it, and the count is read while
    // both are still alive.
    CountingMenu first(&destroyed), second(&destroyed);
    StickConsole console;
    console.SetMenuHandler(&first);
    console.SetMenuHandler(&second);
    EXPECT_EQ(console.GetMenuHandler(), &second);
    console.SetMenuHandler(nullptr); // no menu again
    EXPECT_EQ(console.GetMenuHandler(), nullptr);
    EXPECT_FALSE(console.OwnsMenu());
    EXPECT_EQ(destroyed, 0);
}

TEST(StickConsoleTest, DestroyingTheConsoleDestroysTheUserLists) {
    gMade.clear();
    {
        StickConsole console;
        StickConsoleMenuItem* cmd = NewItem("cmd");
        cmd->mChildren.Append(NewItem("child"));
        // The user lists are static, not part of one console, yet a console's destructor empties
        // them, children included.
        StickConsole::m_sListUserCmds.Append(cmd);
        StickConsole::m_sListUserBadVals.Append(NewItem("bad1"));
        StickConsole::m_sListUserBadVals.Append(NewItem("bad2"));
    }
    EXPECT_EQ(StickConsole::m_sListUserCmds.GetCount(), 0);
    EXPECT_EQ(StickConsole::m_sListUserBadVals.GetCount(), 0);
    ExpectAllFreed();
}

TEST(StickConsoleTest, GetBuildsOneConsole) {
    StickConsole* console = StickConsole::Get();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(StickConsole::Get(), console);
}

} // namespace
