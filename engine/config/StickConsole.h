// The stick console: a debug menu driven by the pad. This is its framework: the menu base whose
// virtual operations the pad input calls, the menu entry record, and the console singleton that
// holds the active menu. The menu that draws the entries lives with the front end, which installs
// it with SetMenuHandler; until then the console has no menu.
#pragma once

#include <cstdint>

#include "engine/core/KedoList.h"

class StickConsoleMenuItem;

// The value being edited: a switch byte, or up to four integers or floats.
union SCEditValue {
    uint8_t on;
    int32_t integers[4];
    float floats[4];
};

// Entries own their children: the list deletes every entry it holds when destroyed or emptied
// with DeleteAll.
class StickConsoleMenuItemList : public KedoVisList<StickConsoleMenuItem*> {
public:
    StickConsoleMenuItemList() = default;
    ~StickConsoleMenuItemList() { DeleteAll(); }
    void DeleteAll();
};

// One menu entry. Kinds the front end knows: 1 hidden, 2 sub-menu, 3 command, 5 and 17 switch,
// 6 and 18 integer, 7 and 19 float, 10-12 and 22-24 two to four integers, 13-15 and 25-27 two to
// four floats, 16 binary.
class StickConsoleMenuItem {
public:
    // Texts are cut to fit (terminated); null counts as empty.
    static constexpr int kTextSize = 64;

    StickConsoleMenuItem(const char* name, const char* path, int32_t kind, float minimum, float maximum);
    StickConsoleMenuItem(const StickConsoleMenuItem&) = delete;
    StickConsoleMenuItem& operator=(const StickConsoleMenuItem&) = delete;
    // Destroys every child entry (and so the whole subtree), then empties the list.
    ~StickConsoleMenuItem() = default;

    void SetName(const char* name);
    void SetPath(const char* path);

    char mName[kTextSize];
    // What the entry stands for: the variable or command path.
    char mPath[kTextSize];
    int32_t mKind;
    float mMinimum;
    float mMaximum;
    int32_t mSelected = 0; // index of the selected child
    StickConsoleMenuItemList mChildren;
};

// Base of the menus. A derived menu calls the base operation and then does its own work.
class StickConsoleMenu {
public:
    StickConsoleMenu() = default;
    virtual ~StickConsoleMenu() = default;

    // The first call resets the state and marks the menu initialised; later calls change nothing.
    virtual bool Init();
    virtual void DrawMenu(StickConsoleMenuItem* item, bool editing, SCEditValue& value);
    virtual void ShowMenu();
    virtual void HideMenu();
    virtual void OnStickUp();
    virtual void OnStickDown();
    // The current index is the component of a vector value being edited.
    virtual void OnStickLeft();
    virtual void OnStickRight();
    virtual void OnStickAccess();
    virtual void OnStickBack();

    bool IsInitialised() const { return mInitialised; }
    int32_t GetCurrentIndex() const { return mCurrentIndex; }
    bool IsVisible() const { return mVisible; }

protected:
    bool mInitialised = false;
    int32_t mCurrentIndex = 0; // never below 0
    bool mVisible = false;
};

class StickConsole {
public:
    // The one console, built on the first call and destroyed at program exit.
    static StickConsole* Get();

    // The game uses Get; a console of its own serves tests.
    StickConsole();
    StickConsole(const StickConsole&) = delete;
    StickConsole& operator=(const StickConsole&) = delete;
    // Deletes the active menu when owned; destroys every entry of the two static lists.
    virtual ~StickConsole();

    // A menu owned by the console is deleted first; the new one (null for none) stays the caller's.
    void SetMenuHandler(StickConsoleMenu* menu);
    // Null until the game installs its menu: callers check before they call it.
    StickConsoleMenu* GetMenuHandler() const { return mMenu; }
    bool OwnsMenu() const { return mOwnsMenu; }

    StickConsoleMenuItem* GetRoot(int index) { return index == 0 ? &mRoot : &mUserRoot; }

    static StickConsoleMenuItemList m_sListUserCmds;
    static StickConsoleMenuItemList m_sListUserBadVals;

private:
    StickConsoleMenuItem mRoot;
    StickConsoleMenuItem mUserRoot;
    StickConsoleMenu* mMenu = nullptr;
    bool mOwnsMenu = false;
};
