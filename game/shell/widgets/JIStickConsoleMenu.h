// The stick console's menu drawn with shell widgets: each time the console asks for a menu level it
// rebuilds a private screen holding one text button per visible row, in a screen manager of its
// own, drawn by a render hook of the current view. A menu with more rows than a page scrolls so
// that the selected row stays on it.
#pragma once

#include "engine/config/StickConsole.h"
#include "game/shell/JIFScreen.h"

class JIFManager;
class KedoCamera;

// The screen that holds the menu's rows.
class JIFSCMScreen : public JIFScreen {
public:
    void Init() override;
    void Enter() override;
    const char* GetName() const override { return "JIFSCMScreen"; }
};

class JIStickConsoleMenu : public StickConsoleMenu {
public:
    // Rows a page holds; compared as a float, so 14 rows or more scroll.
    static constexpr float kPageRows = 13.714286f;
    static constexpr float kFirstRowY = 100.0f;
    static constexpr float kRowStep = 15.0f;
    // Labels of the rows hold this many characters at most.
    static constexpr int kRowChars = 31;
    static constexpr int kRenderKey = 5679;

    ~JIStickConsoleMenu() override;

    bool Init() override;
    // Rebuilds the rows of a menu level; the selected row is green, the one being edited shows its
    // value (the edited component of a vector in angle brackets) in magenta. A null item changes
    // nothing.
    void DrawMenu(StickConsoleMenuItem* item, bool editing, SCEditValue& value) override;
    // Draws the menu through a render hook of the current view.
    void ShowMenu() override;
    // Removes the rows, their manager and the render hook.
    void HideMenu() override;
    void OnStickUp() override;
    void OnStickDown() override;

    // Draws the menu manager's current screen, when there is one.
    static void S_RenderCallback(KedoCamera* camera);
    // The row text of an item: its name with the kind's mark, or while it is edited its value
    // (component `index` of a vector in brackets). Cut to kRowChars characters.
    static void RowText(const StickConsoleMenuItem& item, bool edited, const SCEditValue& value, int index,
                        char (&text)[kRowChars + 1]);

    // The menu's own screen manager, null while hidden.
    static JIFManager* m_pJIManager;

    int mFirstRow = 0;
    int mPageRow = 0;
    bool mScrolling = false;
    const StickConsoleMenuItem* mLastItem = nullptr;
    bool mEditing = false;
    int mCount = 0;

private:
    static void DropRows();
};

// The menu handed to the stick console at start-up.
extern JIStickConsoleMenu gStickMenu;
