/*
 * Builds two screens that put a shell widget on show without the game's own flow around it. The
 * first hands its pad input straight to a keyboard widget and watches that widget's result after
 * each update. The second keeps a menu tree whose root holds the selection; input changes that
 * selection, tells the global gStickMenu and redraws the level from the tree. Both create their
 * objects in Init, and Enter uses them, so Init must have run first.
 */
#include "tests/ShellPanelScenes.h"

#include <memory>

#include "engine/config/StickConsole.h"
#include "game/shell/JIFScreen.h"
#include "game/shell/ShellTrace.h"
#include "game/shell/widgets/IFObject.h"
#include "game/shell/widgets/JIFKeyboard.h"
#include "game/shell/widgets/JIStickConsoleMenu.h"

namespace {

class KeyboardScreen : public JIFScreen {
public:
    const char* GetName() const override { return "keyboard"; }
    void Init() override {
        JIFScreen::Init();
        mKeyboard = new JIFKeyboard();
        // The qualified call picks the base class's Init, which sets name and placement; the
        // keyboard's own Init(int) would otherwise hide it.
        mKeyboard->IFObject::Init("KEYBOARD", true, 320, 240, 480, 280);
        mKeyboard->Init(11);
        AddObject(mKeyboard);
    }
    void Enter() override {
        mKeyboard->SetString(u"");
        // With the last traced result back at 0, a result other than 0 is traced at the next
        // Update, even if it equals the one traced before this entry.
        mShownResult = 0;
        JIFScreen::Enter();
    }
    void Update(float step) override {
        JIFScreen::Update(step);
        // Compared after the base update, so a change made during this step is traced in the same
        // step. A result that stays the same gives no further line, even if the string changes.
        if (mKeyboard->mResult != mShownResult) {
            mShownResult = mKeyboard->mResult;
            ShellTrace::Keyboard(mKeyboard->mString, mShownResult);
        }
    }
    bool Input_Up(int pad) override { return mKeyboard->Input_Up(pad); }
    bool Input_Down(int pad) override { return mKeyboard->Input_Down(pad); }
    bool Input_Left(int pad) override { return mKeyboard->Input_Left(pad); }
    bool Input_Right(int pad) override { return mKeyboard->Input_Right(pad); }
    bool Input_Accept(int pad) override { return mKeyboard->Input_Accept(pad); }
    bool Input_Back(int pad) override { return mKeyboard->Input_Back(pad); }
    bool Input_Start(int pad) override { return mKeyboard->Input_Start(pad); }

private:
    JIFKeyboard* mKeyboard = nullptr;
    int mShownResult = 0;
};

// One row of the scene's menu: a name and an item kind.
struct Row {
    const char* name;
    int kind;
};
constexpr Row kRows[] = {
    {"secret", 1},  {"graphics", 2}, {"reset_all", 3}, {"fog", 5},        {"max_units", 6},
    {"gravity", 7}, {"grid", 10},    {"spawn_at", 11}, {"viewport", 12},  {"sun_dir", 14},
    {"tint", 15},   {"blob", 16},    {"shadows", 17},  {"lod_level", 18}, {"fov", 19},
    {"wind", 13},   {"tiles", 22},   {"box", 23},      {"aim", 25},       {"orientation", 27},
};
// Counted from 0, so this is "wind", kind 13, whose two floats Init puts in mValue.
constexpr int kEditedRow = 15;

class StickMenuScreen : public JIFScreen {
public:
    const char* GetName() const override { return "stickmenu"; }
    void Init() override {
        JIFScreen::Init();
        mRoot = std::make_unique<StickConsoleMenuItem>("root", "", 2, 0.0f, 100.0f);
        for (const Row& row : kRows)
            mRoot->mChildren.Append(new StickConsoleMenuItem(row.name, "", row.kind, -10.0f, 10.0f));
        mValue.floats[0] = 1.25f;
        mValue.floats[1] = -0.5f;
    }
    void Done() override {
        // Draw gave the menu a raw pointer to the root, so the menu is hidden before the tree is
        // freed.
        gStickMenu.HideMenu();
        mRoot.reset();
        JIFScreen::Done();
    }
    void Enter() override {
        JIFScreen::Enter();
        gStickMenu.Init();
        for (int i = 0; i < 5; ++i) gStickMenu.OnStickRight(); // component 5 of the two
        // Each entry starts on the edited row again, whatever was selected before, so the Draw
        // below passes true for editing.
        mRoot->mSelected = kEditedRow;
        gStickMenu.ShowMenu();
        Draw();
    }
    void Exit() override {
        gStickMenu.HideMenu();
        JIFScreen::Exit();
    }
    void Render() override {
        JIFScreen::Render();
        // Called by hand after the base class has rendered, so the menu's drawing follows that of
        // the screen's own objects.
        JIStickConsoleMenu::S_RenderCallback(IFObject::sRenderCamera);
    }
    // As the stick console: the selection moves, the menu hears of it, and the level is drawn
    // again; moving off the edited row ends the editing.
    bool Input_Up(int) override {
        // The selection stops at row 0, and in Input_Down at row 19, rather than wrapping; the
        // menu is told of the stick and redrawn even then.
        if (mRoot->mSelected > 0) --mRoot->mSelected;
        gStickMenu.OnStickUp();
        Draw();
        return true;
    }
    bool Input_Down(int) override {
        if (mRoot->mSelected < int(std::size(kRows)) - 1) ++mRoot->mSelected;
        gStickMenu.OnStickDown();
        Draw();
        return true;
    }

private:
    // The editing flag is worked out afresh from the selection: Up from 15 gives 14 and false, and
    // Down again gives 15 and true. Callers therefore change mSelected first.
    void Draw() { gStickMenu.DrawMenu(mRoot.get(), mRoot->mSelected == kEditedRow, mValue); }

    std::unique_ptr<StickConsoleMenuItem> mRoot;
    SCEditValue mValue{};
};

} // namespace

JIFScreen* KeyboardScene() {
    static KeyboardScreen screen;
    return &screen;
}

JIFScreen* StickMenuScene() {
    static StickMenuScreen screen;
    return &screen;
}
