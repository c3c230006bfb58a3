/*
 * Builds a dialog from a background, five texts, a cursor and three buttons, then shows and hides
 * them instead of creating more. Init must come first, since the other calls test the first button
 * or text to see whether the box is built. SetMode picks a row of the mode table, and from then on
 * mMode and mSelection together name the highlighted choice. Up and Down go through Move, which
 * changes the selection and lets PlaceCursor follow it.
 */
#include "game/shell/widgets/RvIFMsgBox.h"

#include <cstdio>

#include "game/shell/JoystickInterface.h"
#include "game/shell/widgets/ButtonPalette.h"
#include "game/shell/widgets/IFText.h"
#include "game/shell/widgets/JIFTextButton.h"
#include "game/shell/widgets/RvIFGlowBox.h"
#include "host/os/OS.h"

namespace {

// Indexed by Choice, so the order must match that enum: kRetry is 6 and finds the retry key at
// index 6.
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

} // namespace

void RvIFMsgBox::Done() {
    // The group deletes the objects, so the pointers cleared below would dangle. Null also marks
    // the box as not built; mMode and mSelection keep their values.
    IFGroup::Done();
    for (IFText*& text : mTexts) text = nullptr;
    for (JIFTextButton*& button : mButtons) button = nullptr;
    mCursor = nullptr;
    mCurBtn = nullptr;
}

void RvIFMsgBox::Init() {
    // Clears an earlier build first, so Init can be called again without doubling the objects.
    Done();
    const float top = mY - mH / 2, bottom = mY + mH / 2;

    auto* background = new RvIFGlowBox();
    background->Init("MSGBOXBG", true, mX, mY, mW, mH, 1, true);
    Add(background);

    // Index 0 is the large text block, 1 to 4 are the single lines, 20 pixels apart from the same
    // top and hidden at first. In a box at y 240 and 200 high, top is 140 and the lines sit at
    // 148, 168, 188 and 208.
    for (int i = 0; i <= kLines; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, i == 0 ? "MSGBOXTXT" : "MSGBOXTXT%d", i);
        auto* text = new IFText();
        if (i == 0)
            text->IFObject::Init(name, true, mX, top + 8, mW - 30, mH - 30);
        else
            text->IFObject::Init(name, false, mX, top + 8 + 20 * float(i - 1), mW - 30, 20);
        text->Init("LARGE", kButtonWhite, 1, 0, "");
        Add(text);
        mTexts[i] = text;
    }

    mCursor = new RvIFGlowBox();
    mCursor->Init("MSGBOXCURSOR", true, mX, mY, 240, 20, 2, false);
    Add(mCursor);

    for (int i = 0; i < kButtons; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "MSGBOXOPT%d", i);
        // Remembered because SetMode moves the buttons. With bottom at 340 they are built at 260,
        // 285 and 310.
        mBuiltY[i] = bottom - 80 + 25 * float(i);
        auto* button = new JIFTextButton();
        button->IFObject::Init(name, true, mX, mBuiltY[i], -1, -1);
        button->Init("LARGE", 1, "", kButtonWhite, kButtonWhite, kButtonHighlight, kButtonGrey);
        Add(button);
        mButtons[i] = button;
    }
}

bool RvIFMsgBox::SetMode(int mode) {
    if (mode < 0 || mode >= kModes) {
        host::os::Report(
            "shell: message box \"%s\": mode %d is not one of 0 to %d; the box is left as it was\n", mName,
            mode, kModes - 1);
        return false;
    }
    if (!mButtons[0]) {
        host::os::Report("shell: message box \"%s\": SetMode(%d) before the box was built; ignored\n", mName,
                         mode);
        return false;
    }
    // The old highlight must go out before mSelection is reset, or two buttons could stay lit.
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
        mButtons[i]->mVisible = choice != kNone;
        mButtons[i]->mY = mButtons[i]->mInitY = mBuiltY[i] + drop;
    }
    mCursor->mVisible = mode != 0;
    // Comes after the loop, because it reads the y that the loop has just given the highlighted
    // button.
    if (mode != 0) PlaceCursor();
    return true;
}

void RvIFMsgBox::PlaceCursor() {
    const JIFTextButton* button = mButtons[mSelection];
    // The cursor is placed by its centre and is 20 high, so adding 10 lines its top up with the
    // button's y.
    mCursor->mY = mCursor->mInitY = button->mY + 10;
    mCursor->mW = mCursor->mInitW = button->mW + 30;
}

void RvIFMsgBox::SetText(const char* key) {
    // Init creates all the texts together, so the block's pointer answers for the lines too.
    if (!mTexts[0]) return;
    mTexts[0]->mVisible = true;
    mTexts[0]->SetText(key, 1.0f);
    for (int i = 1; i <= kLines; ++i) mTexts[i]->mVisible = false;
}

void RvIFMsgBox::SetText(const char16_t* text) {
    if (!mTexts[0]) return;
    mTexts[0]->mVisible = true;
    mTexts[0]->SetText(text, 1.0f);
    for (int i = 1; i <= kLines; ++i) mTexts[i]->mVisible = false;
}

bool RvIFMsgBox::SetText(int line, const char16_t* text) {
    if (line < 1 || line > kLines) {
        host::os::Report("shell: message box \"%s\": there is no line %d (lines are 1 to %d); ignored\n",
                         mName, line, kLines);
        return false;
    }
    if (!mTexts[0]) return false;
    mTexts[0]->mVisible = false;
    mTexts[line]->mVisible = true;
    mTexts[line]->SetText(text, 1.0f);
    return true;
}

int RvIFMsgBox::GetCurSelection() const {
    // In mode 0 this gives kNone, as its row holds no choice.
    return kModeButtons[mMode][mSelection];
}

void RvIFMsgBox::Move(int by) {
    JoystickInterface::PlayShellSound(0, 1.0f);
    const int count = kModeButtons[mMode][3];
    mButtons[mSelection]->SetState(JIFButton::kNormal);
    // Adding count keeps the left side of % from going negative: in mode 4, up from 0 gives (0 - 1
    // + 3) % 3 = 2. The count must not be 0, which the callers ensure by calling only from mode 2
    // up.
    mSelection = (mSelection + by + count) % count;
    mButtons[mSelection]->SetState(JIFButton::kHighlighted);
    PlaceCursor();
}

bool RvIFMsgBox::Input_Up(int) {
    // mMode outlives Done, so the button is tested as well before Move uses it.
    if (mMode >= 2 && mButtons[0]) Move(-1);
    return true;
}

bool RvIFMsgBox::Input_Down(int) {
    if (mMode >= 2 && mButtons[0]) Move(+1);
    return true;
}
