// The shell's dialog panel: a framed box with a message (one block of text, or up to four single
// lines) and up to three choice buttons stacked under it, with a cursor that follows the
// highlighted one. The owning screen places it, forwards Up and Down to it and handles Accept
// itself by asking which choice is highlighted.
#pragma once

#include "game/shell/JIFScreen.h"

class IFText;
class JIFTextButton;
class RvIFGlowBox;

class RvIFMsgBox : public JIFSubScreen {
public:
    // Choices a button can offer; kNone hides the button.
    enum Choice { kNone = 0, kOk, kYes, kNo, kManage, kFormat, kRetry, kContinue, kRestart, kQuit };
    static constexpr int kModes = 7;
    static constexpr int kButtons = 3;
    static constexpr int kLines = 4;
    // In mode 6 the buttons sit this much lower than built.
    static constexpr float kMode6Drop = 25.0f;

    // Builds the box inside the rectangle it was placed at with IFObject::Init.
    void Init() override;
    // Deletes the box's objects.
    void Done() override;

    // Shows the buttons of a mode (0 to 6) and highlights the first. Any other mode is refused
    // with a message and changes nothing.
    bool SetMode(int mode);
    // One block of text; the single lines are hidden.
    void SetText(const char* key);
    void SetText(const char16_t* text);
    // Single line 1 to 4 instead of the block; the other lines keep their visibility. Any other
    // line is refused with a message.
    bool SetText(int line, const char16_t* text);
    // The choice of the highlighted button.
    int GetCurSelection() const;

    // Move the highlight in the modes with two or more choices (wrapping), with shell sound 0;
    // in modes 0 and 1 they do nothing.
    bool Input_Up(int pad) override;
    bool Input_Down(int pad) override;

    int mSelection = 0;
    int mMode = 0;
    IFText* mTexts[1 + kLines] = {};
    RvIFGlowBox* mCursor = nullptr;
    JIFTextButton* mButtons[kButtons] = {};

private:
    void Move(int by);
    void PlaceCursor();

    // The buttons' y as built, from which every mode places them.
    float mBuiltY[kButtons] = {};
};
