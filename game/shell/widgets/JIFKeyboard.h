// The on-screen keyboard: the player types a short 16-bit string with the pad on a grid of up to 40
// character keys from a localised alphabet, with delete, back and OK keys below, a text box showing
// the string and a cursor panel on the highlighted key. The owner forwards its pad handlers and
// watches mResult: 0 while typing, 1 once accepted, -1 once left.
#pragma once

#include "game/shell/JIFScreen.h"

class IFText;
class JIFTextButton;
class RvIFGlowBox;

class JIFKeyboard : public JIFSubScreen {
public:
    // The string's buffer, terminator included.
    static constexpr int kStringChars = 24;
    static constexpr int kColumns = 10;
    static constexpr int kRows = 4;
    static constexpr int kMaxKeys = kColumns * kRows;

    void Init() override { Init(kStringChars); }
    // Builds the keyboard in the rectangle it was placed at. At most maxLength - 1 characters can be
    // typed; a maximum outside 1 to 24 is brought into that range, with a message.
    void Init(int maxLength);
    // Deletes the keyboard's objects.
    void Done() override;
    // The string to edit; one of 24 characters or more is cut to 23, with a message.
    void SetString(const char16_t* text);

    // Highlights the first character key (without showing it highlighted) and starts typing again.
    void Enter() override;
    bool Input_Up(int pad) override;
    bool Input_Down(int pad) override;
    bool Input_Left(int pad) override;
    bool Input_Right(int pad) override;
    bool Input_Accept(int pad) override;
    bool Input_Back(int pad) override;
    bool Input_Start(int pad) override;

    IFText* mTextBox = nullptr;
    char16_t mString[kStringChars] = {};
    int mLength = 0;
    int mMaxLength = kStringChars;
    int mResult = 0;
    RvIFGlowBox* mCursor = nullptr;

    int KeyCount() const { return mKeyCount; }

private:
    // The cursor onto the highlighted key; a width below 0 keeps the cursor's width.
    void PlaceCursor(float width);
    // Highlights a command key from wherever the highlight is.
    void Highlight(JIFButton* key);
    void ShowString();
    void DeleteLast();
    bool OnCharacterKey() const;

    JIFTextButton* mKeys[kMaxKeys] = {};
    int mKeyCount = 0;
    JIFTextButton* mDelete = nullptr;
    JIFTextButton* mBack = nullptr;
    JIFTextButton* mOk = nullptr;
};
