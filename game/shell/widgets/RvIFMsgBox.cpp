#include "game/shell/widgets/RvIFMsgBox.h"

#include <cstdio>

#include "game/shell/IFText.h"
#include "game/shell/JoystickInterface.h"
#include "game/shell/widgets/JIFTextButton.h"
#include "game/shell/widgets/RvIFGlowBox.h"
#include "host/os/OS.h"

namespace {

constexpr const char* kChoiceKeys[] = {
    "",
    "interface.general.ok",
    "interface.general.yes",
    "interface.general.no",
    "interface.subMemCard.manage",
    "interface.subMemCard.format",
    "interface.subMemCard.retry",
    "interface.subMemCard.continue",
    "interface.ifsPauseStat.restart",
    "interface.ifsPauseStat.quit",
};

// Per mode the choices of buttons 0, 1 and 2, then how many there are.
constexpr unsigned char kModeButtons[RvIFMsgBox::kModes][4] = {
    {RvIFMsgBox::kNone, RvIFMsgBox::kNone, RvIFMsgBox::kNone, 0},
    {RvIFMsgBox::kOk, RvIFMsgBox::kNone, RvIFMsgBox::kNone, 1},
    {RvIFMsgBox::kNo, RvIFMsgBox::kYes, RvIFMsgBox::kNone, 2},
    {RvIFMsgBox::kContinue, RvIFMsgBox::kRetry, RvIFMsgBox::kNone, 2},
    {RvIFMsgBox::kContinue, RvIFMsgBox::kRetry, RvIFMsgBox::kManage, 3},
    {RvIFMsgBox::kContinue, RvIFMsgBox::kRetry, RvIFMsgBox::kFormat, 3},
    {RvIFMsgBox::kRestart, RvIFMsgBox::kQuit, RvIFMsgBox::kNone, 2},
};

const KedoColorValue kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const KedoColorValue kHighlight{0.5f, 0.75f, 1.0f, 1.0f};
const KedoColorValue kGrey{0.5f, 0.5f, 0.5f, 1.0f};

} // namespace

RvIFMsgBox::~RvIFMsgBox() {
    Done();
}

void RvIFMsgBox::Done() {
    std::vector<IFObject*> children = GetChildren();
    for (IFObject* child : children) {
        Remove(child);
        delete child;
    }
    for (IFText*& text : mTexts) text = nullptr;
    for (JIFTextButton*& button : mButtons) button = nullptr;
    mCursor = nullptr;
    mCurBtn = nullptr;
}

void RvIFMsgBox::Init() {
    Done();
    const float top = y - height / 2, bottom = y + height / 2;

    auto* background = new RvIFGlowBox();
    background->Init("MSGBOXBG", true, x, y, width, height, 1, true);
    Add(background);

    for (int i = 0; i <= kLines; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, i == 0 ? "MSGBOXTXT" : "MSGBOXTXT%d", i);
        auto* text = new IFText();
        if (i == 0)
            text->IFObject::Init(name, true, x, top + 8, width - 30, height - 30);
        else
            text->IFObject::Init(name, false, x, top + 8 + 20 * float(i - 1), width - 30, 20);
        text->Init("LARGE", kWhite, 1, 0, "");
        Add(text);
        mTexts[i] = text;
    }

    mCursor = new RvIFGlowBox();
    mCursor->Init("MSGBOXCURSOR", true, x, y, 240, 20, 2, false);
    Add(mCursor);

    for (int i = 0; i < kButtons; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "MSGBOXOPT%d", i);
        mBuiltY[i] = bottom - 80 + 25 * float(i);
        auto* button = new JIFTextButton();
        button->IFObject::Init(name, true, x, mBuiltY[i], -1, -1);
        button->Init("LARGE", 1, "", kWhite, kWhite, kHighlight, kGrey);
        Add(button);
        mButtons[i] = button;
    }
}

bool RvIFMsgBox::SetMode(int mode) {
    if (mode < 0 || mode >= kModes) {
        host::os::Report(
            "shell: message box \"%s\": mode %d is not one of 0 to %d; the box is left as it was\n", name,
            mode, kModes - 1);
        return false;
    }
    if (!mButtons[0]) {
        host::os::Report("shell: message box \"%s\": SetMode(%d) before the box was built; ignored\n", name,
                         mode);
        return false;
    }
    mButtons[mSelection]->SetState(JIFButton::kNormal);
    mMode = mode;
    mSelection = 0;
    mButtons[0]->SetState(JIFButton::kHighlighted);
    // Every mode places the buttons from where they were built, so putting the box in mode 6 again
    // (or in another mode after it) never walks them further down.
    const float drop = mode == 6 ? kMode6Drop : 0.0f;
    for (int i = 0; i < kButtons; ++i) {
        const int choice = kModeButtons[mode][i];
        mButtons[i]->SetText(kChoiceKeys[choice]);
        mButtons[i]->visible = choice != kNone;
        mButtons[i]->y = mButtons[i]->initY = mBuiltY[i] + drop;
    }
    mCursor->visible = mode != 0;
    if (mode != 0) PlaceCursor();
    return true;
}

void RvIFMsgBox::PlaceCursor() {
    const JIFTextButton* button = mButtons[mSelection];
    mCursor->y = mCursor->initY = button->y + 10;
    mCursor->width = mCursor->initWidth = button->width + 30;
}

void RvIFMsgBox::SetText(const char* key) {
    if (!mTexts[0]) return;
    mTexts[0]->visible = true;
    mTexts[0]->SetText(key, 1.0f);
    for (int i = 1; i <= kLines; ++i) mTexts[i]->visible = false;
}

void RvIFMsgBox::SetText(const char16_t* text) {
    if (!mTexts[0]) return;
    mTexts[0]->visible = true;
    mTexts[0]->SetText(text, 1.0f);
    for (int i = 1; i <= kLines; ++i) mTexts[i]->visible = false;
}

bool RvIFMsgBox::SetText(int line, const char16_t* text) {
    if (line < 1 || line > kLines) {
        host::os::Report("shell: message box \"%s\": there is no line %d (lines are 1 to %d); ignored\n",
                         name, line, kLines);
        return false;
    }
    if (!mTexts[0]) return false;
    mTexts[0]->visible = false;
    mTexts[line]->visible = true;
    mTexts[line]->SetText(text, 1.0f);
    return true;
}

int RvIFMsgBox::GetCurSelection() const {
    return kModeButtons[mMode][mSelection];
}

void RvIFMsgBox::Move(int by) {
    JoystickInterface::PlayShellSound(0, 1.0f);
    const int count = kModeButtons[mMode][3];
    mButtons[mSelection]->SetState(JIFButton::kNormal);
    mSelection = (mSelection + by + count) % count;
    mButtons[mSelection]->SetState(JIFButton::kHighlighted);
    PlaceCursor();
}

bool RvIFMsgBox::Input_Up(int) {
    if (mMode >= 2 && mButtons[0]) Move(-1);
    return true;
}

bool RvIFMsgBox::Input_Down(int) {
    if (mMode >= 2 && mButtons[0]) Move(+1);
    return true;
}
