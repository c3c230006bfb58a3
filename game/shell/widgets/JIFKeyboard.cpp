/*
 * Builds the on-screen keyboard and turns pad input into edits of mString. Init creates the panels
 * and keys and links the keys to one another; the direction handlers follow those links and then
 * bring the cursor panel to mCurBtn, and Accept decides by comparing mCurBtn with the stored key
 * pointers. Edits keep mString 0-ended at mLength and end in ShowString, which copies the string
 * to the text box. Init has to come before Enter, which picks the first key and clears mResult.
 */
#include "game/shell/widgets/JIFKeyboard.h"

#include <algorithm>
#include <cstdio>

#include "engine/config/UString.h"
#include "game/shell/JoystickInterface.h"
#include "game/shell/widgets/ButtonPalette.h"
#include "game/shell/widgets/IFText.h"
#include "game/shell/widgets/JIFTextButton.h"
#include "game/shell/widgets/RvIFGlowBox.h"
#include "host/os/OS.h"

namespace {

constexpr float kKeyCursorWidth = 22.0f;
constexpr float kCommandCursorWidth = 100.0f;

// Each row names a key and then its left, up, right and down neighbours. Up is blank here because
// Init fills it in from the character grid.
const JIFButtonMap kCommandMap[] = {
    {{"DELETE", "", "", "BACK", ""}},
    {{"BACK", "DELETE", "", "OK", ""}},
    {{"OK", "BACK", "", "", ""}},
};

enum Link { kLeft = 0, kUp = 1, kRight = 2, kDown = 3 };

JIFTextButton* MakeKey(JIFKeyboard& keyboard, const char* name, float x, float y, const char* font,
                       const char* key) {
    auto* button = new JIFTextButton();
    button->IFObject::Init(name, true, x, y, 44, 44);
    button->Init(font, 1, key, kButtonWhite, kButtonWhite, kButtonHighlight, kButtonGrey);
    keyboard.Add(button);
    return button;
}

} // namespace

void JIFKeyboard::Done() {
    IFGroup::Done();
    // These point at objects the group has just dropped; cleared, they let the null tests in
    // ShowString, PlaceCursor and the input handlers catch a keyboard that is not built.
    mTextBox = nullptr;
    mCursor = nullptr;
    std::fill(std::begin(mKeys), std::end(mKeys), nullptr);
    mKeyCount = 0;
    mDelete = mBack = mOk = nullptr;
    mCurBtn = nullptr;
}

void JIFKeyboard::Init(int maxLength) {
    Done();
    // The string buffer holds 23 characters and the terminator; a maximum of 1 lets none be typed.
    const int kept = std::clamp(maxLength, 1, kStringChars);
    if (kept != maxLength)
        host::os::Report("shell: keyboard \"%s\": a maximum length of %d does not fit the %d-character "
                         "string; %d is used\n",
                         mName, maxLength, kStringChars, kept);
    mMaxLength = kept;
    mString[0] = 0;
    mLength = 0;
    // mY is the centre of the keyboard: at mY 240 and mH 280 the top is 100.
    const float top = mY - mH / 2;

    auto* backdrop = new RvIFGlowBox();
    backdrop->Init("BACKDROP", true, mX, mY, mW, mH, 0, true);
    Add(backdrop);
    auto* textBackground = new RvIFGlowBox();
    textBackground->Init("TEXTBOXBG", true, 320, top + 44, 220, 24, 1, false);
    Add(textBackground);
    mTextBox = new IFText();
    mTextBox->IFObject::Init("TEXTBOX", true, 320, top + 35, -1, -1);
    mTextBox->Init("DEFAULT", kButtonWhite, 1, 0, "");
    Add(mTextBox);
    mCursor = new RvIFGlowBox();
    mCursor->Init("CURSOR", true, 320, 240, 22, 22, 2, false);
    Add(mCursor);

    char16_t alphabet[kLocalizedWorkUnits];
    GetLocalizedString(alphabet, kLocalizedWorkUnits, "interface.subKeyboard.alphabet");
    const int letters = int(u_strlen(alphabet));
    if (letters > kMaxKeys)
        host::os::Report("shell: keyboard \"%s\": the alphabet has %d characters; the first %d are keys\n",
                         mName, letters, kMaxKeys);
    mKeyCount = std::min(letters, kMaxKeys);
    for (int n = 0; n < mKeyCount; ++n) {
        // Key 23 is row 2, column 3, so it stands at mX - 66 and top + 145. Ten columns 44 apart
        // run from mX - 198 to mX + 198, centred on mX.
        const int row = n / kColumns, column = n % kColumns;
        char keyName[24];
        std::snprintf(keyName, sizeof keyName, "ALPHA_%d", n);
        mKeys[n] =
            MakeKey(*this, keyName, mX - 198 + 44 * float(column), top + 79 + 33 * float(row), "DEFAULT", "");
        // The key is made with an empty text key and labelled here; Input_Accept types this
        // label's first unit.
        const char16_t label[2] = {alphabet[n], 0};
        mKeys[n]->SetText(label);
    }

    const float commandY = top + 211;
    mDelete = MakeKey(*this, "DELETE", 160, commandY, "LARGE", "interface.subKeyboard.delete");
    mBack = MakeKey(*this, "BACK", 320, commandY, "LARGE", "interface.general.back");
    mOk = MakeKey(*this, "OK", 480, commandY, "LARGE", "interface.general.ok");

    BuildButtonConnections(kCommandMap, int(std::size(kCommandMap)));
    // A number without a key gives null, which makes that direction an edge: with 26 letters key
    // 32 is missing, so DELETE has no way up.
    auto key = [this](int n) -> JIFButton* { return n >= 0 && n < mKeyCount ? mKeys[n] : nullptr; };
    mDelete->mLinks[kUp] = key(32);
    mBack->mLinks[kUp] = key(35);
    mOk->mLinks[kUp] = key(38);

    // Rows wrap left and right; the bottom row leads down to the command key of its column group.
    for (int n = 0; n < mKeyCount; ++n) {
        // Key 10 has first 10, so its left is 19, and right from 19 is 10 again. In a short row
        // the wrap can hit a missing key: with 26 letters, left of key 20 would be 29, so it is an
        // edge. In the bottom row keys 30 to 32 lead to DELETE, 33 to 35 to BACK and 36 to 39 to
        // OK.
        const int row = n / kColumns, column = n % kColumns, first = row * kColumns;
        JIFButton** links = mKeys[n]->mLinks;
        links[kLeft] = key(column == 0 ? first + kColumns - 1 : n - 1);
        links[kUp] = row == 0 ? nullptr : key(n - kColumns);
        links[kRight] = key(column == kColumns - 1 ? first : n + 1);
        if (row < kRows - 1)
            links[kDown] = key(n + kColumns);
        else
            links[kDown] = column < 3 ? mDelete : column < 6 ? mBack : mOk;
    }
}

// The limit here is the buffer, not mMaxLength: with a maximum of 11, a 15-character string is
// kept whole, and typing is refused until it is below 10.
void JIFKeyboard::SetString(const char16_t* text) {
    int n = 0;
    for (; text && text[n] && n < kStringChars - 1; ++n) mString[n] = text[n];
    if (text && text[n])
        host::os::Report("shell: keyboard \"%s\": the string is longer than %d characters; it is cut there\n",
                         mName, kStringChars - 1);
    mString[n] = 0;
    mLength = n;
    ShowString();
}

void JIFKeyboard::ShowString() {
    if (mTextBox) mTextBox->SetText(mString, 1.0f);
}

// The string must not be empty, or the write would land before the buffer; both callers test
// mLength first.
void JIFKeyboard::DeleteLast() {
    mString[--mLength] = 0;
    ShowString();
}

void JIFKeyboard::PlaceCursor(float cursorWidth) {
    if (!mCursor || !mCurBtn) return;
    mCursor->mX = mCursor->mInitX = mCurBtn->mX;
    mCursor->mY = mCursor->mInitY = mCurBtn->mY + 11;
    if (cursorWidth >= 0.0f) mCursor->mW = mCursor->mInitW = cursorWidth;
}

void JIFKeyboard::Highlight(JIFButton* key) {
    // The old key is reset before the new one is lit, so a key that is already current still ends
    // up highlighted.
    if (mCurBtn) mCurBtn->SetState(JIFButton::kNormal);
    mCurBtn = key;
    if (key) key->SetState(JIFButton::kHighlighted);
    PlaceCursor(kCommandCursorWidth);
}

bool JIFKeyboard::OnCharacterKey() const {
    // Character keys are named ALPHA_n; DELETE, BACK and OK start with other letters, and a new
    // command key must too.
    return mCurBtn && mCurBtn->mName[0] == 'A';
}

void JIFKeyboard::Enter() {
    JIFSubScreen::Enter();
    if (mCurBtn) mCurBtn->SetState(JIFButton::kNormal);
    // Null when the alphabet is empty; the cursor then stays where it is. The string is left
    // alone, so entering again resumes the earlier text.
    mCurBtn = static_cast<JIFButton*>(FindObject("ALPHA_0", kButton | kText, true));
    PlaceCursor(kKeyCursorWidth);
    mResult = 0;
}

bool JIFKeyboard::Input_Left(int) {
    // The move comes first because PlaceCursor reads mCurBtn. Keys within a row share one cursor
    // width, so it is kept.
    const bool moved = FollowCurBtnLink(kLeft);
    PlaceCursor(-1.0f);
    return moved;
}

bool JIFKeyboard::Input_Right(int) {
    const bool moved = FollowCurBtnLink(kRight);
    PlaceCursor(-1.0f);
    return moved;
}

bool JIFKeyboard::Input_Up(int) {
    const bool moved = FollowCurBtnLink(kUp);
    PlaceCursor(OnCharacterKey() ? kKeyCursorWidth : -1.0f);
    return moved;
}

bool JIFKeyboard::Input_Down(int) {
    const bool moved = FollowCurBtnLink(kDown);
    PlaceCursor(OnCharacterKey() ? -1.0f : kCommandCursorWidth);
    return moved;
}

bool JIFKeyboard::Input_Accept(int) {
    // Must come before the comparisons: on a keyboard that is not built mBack is null as well and
    // would match.
    if (!mCurBtn) return true;
    if (mCurBtn == mBack) {
        JoystickInterface::PlayShellSound(3, 1.0f);
        mResult = -1;
    } else if (mCurBtn == mOk) {
        if (mLength == 0)
            JoystickInterface::PlayShellSound(4, 1.0f);
        else
            mResult = 1;
    } else if (mCurBtn == mDelete) {
        if (mLength > 0) {
            JoystickInterface::PlayShellSound(3, 1.0f);
            DeleteLast();
        }
    } else if (JIFTextButton* const* key = std::find(mKeys, mKeys + mKeyCount, mCurBtn);
               key != mKeys + mKeyCount) {
        // One place is reserved for the terminator: with a maximum of 11 the tenth character goes
        // in at length 9, and at length 10 the press is refused. This is the only path that
        // returns false.
        if (mLength >= mMaxLength - 1) return false;
        JoystickInterface::PlayShellSound(5, 1.0f);
        mString[mLength++] = (*key)->mText[0];
        mString[mLength] = 0;
        ShowString();
    }
    return true;
}

bool JIFKeyboard::Input_Back(int) {
    if (!mBack) return true;
    JoystickInterface::PlayShellSound(3, 1.0f);
    if (mLength == 0) {
        Highlight(mBack);
        mResult = -1;
    } else {
        DeleteLast();
    }
    return true;
}

bool JIFKeyboard::Input_Start(int) {
    if (!mOk) return true;
    Highlight(mOk);
    if (mLength == 0)
        JoystickInterface::PlayShellSound(4, 1.0f);
    else
        mResult = 1;
    return true;
}
