/*
 * Turns a console menu level into a screen of text buttons that a render hook draws later. Each
 * DrawMenu call discards the previous screen and manager and builds new ones, so nothing may keep
 * a pointer to a row across calls. The scroll position does outlive the rows: the stick handlers
 * shift mFirstRow, and the next DrawMenu corrects it against the selected row. The manager is
 * static, which lets the hook reach it without a menu object.
 */
#include "game/shell/widgets/JIStickConsoleMenu.h"

#include <cstdio>

#include "engine/config/UString.h"
#include "game/app/GameFeature.h"
#include "game/shell/JoystickInterface.h"
#include "game/shell/widgets/ButtonPalette.h"
#include "game/shell/widgets/JIFTextButton.h"
#include "game/views/ViewManager.h"
#include "host/os/OS.h"

JIStickConsoleMenu gStickMenu;
JIFManager* JIStickConsoleMenu::m_pJIManager = nullptr;

namespace {

const KedoColorValue kSelected{0.0f, 0.9f, 0.2f, 1.0f};
const KedoColorValue kEdited{0.9f, 0.0f, 0.9f, 1.0f};

// A vector value's components: integers or floats, and how many.
struct Components {
    bool floats;
    int count;
};

// The components of an edited kind; a count of 0 for the kinds shown by name alone.
Components ComponentsOf(int kind) {
    // Neighbouring vector kinds differ by one component, so a subtraction gives the count: 11 - 8
    // = 3 integers, 24 - 20 = 4 integers, 14 - 11 = 3 floats, 27 - 23 = 4 floats.
    switch (kind) {
    case 6:
    case 18:
        return {false, 1};
    case 7:
    case 19:
        return {true, 1};
    case 10:
    case 11:
    case 12:
        return {false, kind - 8};
    case 22:
    case 23:
    case 24:
        return {false, kind - 20};
    case 13:
    case 14:
    case 15:
        return {true, kind - 11};
    case 25:
    case 26:
    case 27:
        return {true, kind - 23};
    default:
        return {false, 0};
    }
}

} // namespace

void JIFSCMScreen::Init() {
    mCurBtn = nullptr;
}

void JIFSCMScreen::Enter() {
    host::os::Note("JIFSCMScreen::Enter()\n");
    JIFScreen::Enter();
    host::os::Note("JIFSCMScreen::Enter()\n");
}

// The rows hang on the static manager, so destroying one menu object drops whatever rows are
// shown.
JIStickConsoleMenu::~JIStickConsoleMenu() {
    DropRows();
}

bool JIStickConsoleMenu::Init() {
    return StickConsoleMenu::Init();
}

// Does nothing without a manager, so it can be called repeatedly. The screen's pointer is taken
// before PrevScreen, which may change mCurScreen, and the screen is deleted before the manager
// that held it.
void JIStickConsoleMenu::DropRows() {
    if (!m_pJIManager) return;
    if (JIFScreen* screen = m_pJIManager->mCurScreen) {
        m_pJIManager->PrevScreen();
        screen->Done();
        delete screen;
    }
    delete m_pJIManager;
    m_pJIManager = nullptr;
}

void JIStickConsoleMenu::RowText(const StickConsoleMenuItem& item, bool edited, const SCEditValue& value,
                                 int index, char (&text)[kRowChars + 1]) {
    // Names hold up to 63 characters and values add more: the line is made whole, then cut.
    char line[256];
    const char* name = item.mName;
    const Components components = ComponentsOf(item.mKind);
    if (!edited) {
        const char* mark = item.mKind == 1    ? " [HIDDEN]"
                           : item.mKind == 2  ? " >>"
                           : item.mKind == 16 ? " [BINARY]"
                                              : "";
        std::snprintf(line, sizeof line, "%s%s", name, mark);
    } else if (item.mKind == 3) {
        std::snprintf(line, sizeof line, "%s <Accept again to execute>", name);
    } else if (item.mKind == 5 || item.mKind == 17) {
        std::snprintf(line, sizeof line, "%s <%s>", name, value.on ? "ON" : "OFF");
    } else if (components.count == 0) {
        // Hidden, sub-menu and binary rows, and kinds the menu does not know, have no value to show.
        std::snprintf(line, sizeof line, "%s", name);
    } else {
        // Brings the index into range: with two components, 5 becomes 1 and -1 becomes 0, so one
        // component is bracketed whatever the index.
        const int edit = index < 0 ? 0 : index >= components.count ? components.count - 1 : index;
        size_t at = size_t(std::snprintf(line, sizeof line, "%s", name));
        for (int c = 0; c < components.count && at < sizeof line; ++c) {
            const char* open = c == edit ? "<" : "";
            const char* close = c == edit ? ">" : "";
            const int n = components.floats ? std::snprintf(line + at, sizeof line - at, " %s%4.4f%s", open,
                                                            double(value.floats[c]), close)
                                            : std::snprintf(line + at, sizeof line - at, " %s%d%s", open,
                                                            value.integers[c], close);
            // snprintf returns the length it would have needed, so `at` can pass the end of the
            // line. The loop condition then stops before `sizeof line - at` could wrap round.
            at += size_t(n);
        }
    }
    // The end of the line is what gets lost: a name of 30 characters marked " >>" keeps only the
    // space of its mark.
    size_t n = 0;
    for (; line[n] && n < kRowChars; ++n) text[n] = line[n];
    text[n] = 0;
}

void JIStickConsoleMenu::DrawMenu(StickConsoleMenuItem* item, bool editing, SCEditValue& value) {
    host::os::Note("********** Starting JIStickConsoleMenu::DrawMenu() **********\n");
    // Tested before DropRows, so that the rows already shown survive a null item.
    if (!item) return;
    DropRows();
    m_pJIManager = new JIFManager();
    // Set before NextScreen, so that the menu's own screen changes stay out of the trace.
    m_pJIManager->mTraceScreens = false;
    auto* screen = new JIFSCMScreen();
    screen->Init();

    mEditing = editing;
    mCount = item->mChildren.GetCount();
    mLastItem = item;
    const int selected = item->mSelected;
    // From row 0 a scrolling page shows rows 0 to 13, as 13 is below 13.71. Selecting row 15 of 20
    // falls outside, so 15 becomes the first row and rows 15 to 19 are shown.
    if (float(mCount) > kPageRows) {
        mPageRow = selected - mFirstRow;
        if (selected < mFirstRow || float(selected) >= float(mFirstRow) + kPageRows) {
            mFirstRow = selected;
            mPageRow = 0;
        }
        mScrolling = true;
    } else {
        // Clears the position a longer menu left behind, so the next scrolling menu starts from
        // the top.
        mFirstRow = 0;
        mPageRow = selected;
        mScrolling = false;
    }

    float rowY = kFirstRowY;
    int i = 0;
    for (auto* node = item->mChildren.GetFirst(); node; node = node->GetNext(), ++i) {
        // Skipped rows and null entries still advance i, which keeps it in step with mSelected.
        // rowY moves only for rows that are built, so no gap appears.
        if (mScrolling && (i < mFirstRow || float(i) >= float(mFirstRow) + kPageRows)) continue;
        const StickConsoleMenuItem* child = node->GetValue();
        if (!child) {
            host::os::Report("stick console: row %d of \"%s\" has no entry; it is left out\n", i,
                             item->mName);
            continue;
        }
        const bool edited = editing && i == selected;
        const KedoColorValue& colour = edited ? kEdited : i == selected ? kSelected : kButtonWhite;
        auto* row = new JIFTextButton();
        // The qualified call is needed because the button's own Init hides this one. It comes
        // first, since the button's Init uses the name when it reports a missing font and replaces
        // the height with the font's.
        row->IFObject::Init(child->mName, true, 230, rowY, 100, 20);
        row->Init("DEFAULT", 1, "", colour, kButtonWhite, kButtonHighlight, kButtonGrey);
        // The row shows its own text, not a localised one: names are not text keys.
        char text[kRowChars + 1];
        RowText(*child, edited, value, GetCurrentIndex(), text);
        char16_t label[kRowChars + 1];
        s2wcpy(label, text);
        row->SetText(label);
        screen->AddObject(row);
        rowY += kRowStep;
    }
    // The screen gets its rows before it is handed over; after these two calls it is the
    // mCurScreen that the render callback draws.
    m_pJIManager->NextScreen(screen, true);
    m_pJIManager->Update();
}

void JIStickConsoleMenu::ShowMenu() {
    StickConsoleMenu::ShowMenu();
    GameFeature::RenderAdd(VIEW_ID(ViewManager::GetCurrentView()), kRenderKey, S_RenderCallback);
}

void JIStickConsoleMenu::HideMenu() {
    DropRows();
    // The hook is found by view and key, so the view current here must be the one that was current
    // in ShowMenu.
    GameFeature::RenderDel(VIEW_ID(ViewManager::GetCurrentView()), kRenderKey);
    StickConsoleMenu::HideMenu();
}

void JIStickConsoleMenu::OnStickDown() {
    StickConsoleMenu::OnStickDown();
    if (mEditing || !mScrolling) return;
    ++mPageRow;
    // With 16 rows and row 13 selected on a page from row 0, a step makes mPageRow 14, past 13.71,
    // and mFirstRow 1. The next DrawMenu, with row 14 selected, sets mPageRow back to 13.
    if (float(mPageRow) >= kPageRows && float(mFirstRow) + kPageRows < float(mCount)) ++mFirstRow;
}

void JIStickConsoleMenu::OnStickUp() {
    StickConsoleMenu::OnStickUp();
    // The page moves up only when the selection was on its top row; elsewhere the selection moves
    // within the page and DrawMenu works out mPageRow again.
    if (mEditing || !mScrolling || mPageRow != 0) return;
    if (mFirstRow > 0) --mFirstRow;
}

void JIStickConsoleMenu::S_RenderCallback(KedoCamera*) {
    // The hook can run while no rows exist, so both pointers are tested.
    if (m_pJIManager && m_pJIManager->mCurScreen) m_pJIManager->mCurScreen->Render();
}
