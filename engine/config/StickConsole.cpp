/*
 * Implements the shared parts of the pad-driven debug menu: bounded text copies, deletion of entry
 * trees, default menu state and the console that holds the active menu. The base menu tracks only
 * visibility and an index, leaving drawing and most stick actions empty for derived menus. The
 * console separates menus it owns from those a caller installs, and deletes only the former.
 */
#include "engine/config/StickConsole.h"

#include <cstring>

namespace {

constexpr int32_t kKindSubMenu = 2;

// The array reference keeps the size known, so at most 63 characters are copied and one byte is
// left for the terminator; a 70-character name loses its last 7.
void CopyText(char (&dst)[StickConsoleMenuItem::kTextSize], const char* src) {
    if (!src) src = "";
    std::size_t n = strnlen(src, sizeof dst - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

} // namespace

// ---- Entries ------------------------------------------------------------------------------------

void StickConsoleMenuItemList::DeleteAll() {
    // Each entry is unlinked before it is destroyed, so an entry's destructor never sees a list
    // that still holds it.
    while (KedoListNode* node = GetFirst()) {
        // The pointer is taken out first because the node is not used again once it has been
        // removed.
        StickConsoleMenuItem* item = node->GetValue();
        Remove(node);
        delete item;
    }
}

StickConsoleMenuItem::StickConsoleMenuItem(const char* name, const char* path, int32_t kind, float minimum,
                                           float maximum)
    : mKind(kind), mMinimum(minimum), mMaximum(maximum) {
    CopyText(mName, name);
    CopyText(mPath, path);
}

void StickConsoleMenuItem::SetName(const char* name) {
    CopyText(mName, name);
}

void StickConsoleMenuItem::SetPath(const char* path) {
    CopyText(mPath, path);
}

// ---- Menu base ----------------------------------------------------------------------------------

bool StickConsoleMenu::Init() {
    // A later call keeps the index and visibility, so calling Init on a shown menu does not hide
    // it.
    if (!mInitialised) {
        mCurrentIndex = 0;
        mVisible = false;
        mInitialised = true;
    }
    return true;
}

void StickConsoleMenu::DrawMenu(StickConsoleMenuItem*, bool, SCEditValue&) {}

void StickConsoleMenu::ShowMenu() {
    mVisible = true;
}

void StickConsoleMenu::HideMenu() {
    mVisible = false;
}

void StickConsoleMenu::OnStickUp() {}
void StickConsoleMenu::OnStickDown() {}

void StickConsoleMenu::OnStickLeft() {
    if (mCurrentIndex > 0) --mCurrentIndex;
}

// No upper bound here: the menu that knows the value clamps the index to its components.
void StickConsoleMenu::OnStickRight() {
    // Stops at the largest value because signed overflow would be undefined.
    if (mCurrentIndex < INT32_MAX) ++mCurrentIndex;
}

void StickConsoleMenu::OnStickAccess() {}
void StickConsoleMenu::OnStickBack() {}

// ---- Console ------------------------------------------------------------------------------------

StickConsoleMenuItemList StickConsole::m_sListUserCmds;
StickConsoleMenuItemList StickConsole::m_sListUserBadVals;

StickConsole* StickConsole::Get() {
    static StickConsole console;
    return &console;
}

StickConsole::StickConsole()
    : mRoot("", "", kKindSubMenu, 0.0f, 100.0f), mUserRoot("", "", kKindSubMenu, 0.0f, 100.0f) {}

StickConsole::~StickConsole() {
    if (mOwnsMenu) delete mMenu;
    mMenu = nullptr;
    mOwnsMenu = false;
    m_sListUserCmds.DeleteAll();
    m_sListUserBadVals.DeleteAll();
}

void StickConsole::SetMenuHandler(StickConsoleMenu* menu) {
    if (mOwnsMenu) delete mMenu;
    mMenu = menu;
    // A menu installed here belongs to the caller, so clearing the flag keeps the destructor and
    // the next call from deleting it.
    mOwnsMenu = false;
}
