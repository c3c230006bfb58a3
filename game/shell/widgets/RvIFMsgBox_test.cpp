#include "game/shell/widgets/RvIFMsgBox.h"

#include "game/shell/widgets/IFText.h"
#include "game/shell/widgets/JIFTextButton.h"
#include "game/shell/widgets/PanelFixture_test.h"
#include "game/shell/widgets/RvIFGlowBox.h"

namespace {

class MsgBoxTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        LoadTexts();
        box.IFObject::Init("BOX", true, 320, 240, 400, 200);
        box.Init();
    }
    // The labels of the visible buttons, top to bottom.
    std::vector<std::string> Shown() const {
        std::vector<std::string> labels;
        for (const JIFTextButton* button : box.mButtons)
            if (button->mVisible) labels.push_back(Narrow(button->mText));
        return labels;
    }
    RvIFMsgBox box;
};

// Each mode shows its choices top to bottom and highlights the first (so mode 2 starts on "No");
// the cursor sits on it, except in mode 0, which shows no button and no cursor.
TEST_F(MsgBoxTest, ModesShowTheirChoicesAndStartOnTheFirst) {
    struct Case {
        int mode;
        std::vector<std::string> labels;
        int selection;
    };
    const Case cases[] = {
        {0, {}, RvIFMsgBox::kNone},
        {1, {"OK"}, RvIFMsgBox::kOk},
        {2, {"No", "Yes"}, RvIFMsgBox::kNo},
        {3, {"Continue", "Retry"}, RvIFMsgBox::kContinue},
        {4, {"Continue", "Retry", "Manage"}, RvIFMsgBox::kContinue},
        {5, {"Continue", "Retry", "Format"}, RvIFMsgBox::kContinue},
        {6, {"Restart", "Quit"}, RvIFMsgBox::kRestart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        box.Input_Down(0); // a selection left over from before
        ASSERT_TRUE(box.SetMode(c.mode));
        EXPECT_EQ(Shown(), c.labels);
        EXPECT_EQ(box.GetCurSelection(), c.selection);
        EXPECT_EQ(box.mButtons[0]->GetState(), JIFButton::kHighlighted);
        EXPECT_EQ(box.mButtons[1]->GetState(), JIFButton::kNormal);
        EXPECT_EQ(box.mCursor->mVisible, c.mode != 0);
        if (c.mode != 0) {
            EXPECT_FLOAT_EQ(box.mCursor->mY, box.mButtons[0]->mY + 10);
        }
    }
}

// Up and Down move the highlight and the cursor, wrapping within the mode's choices, with shell
// sound 0 each; in modes 0 and 1 they do nothing and play nothing.
TEST_F(MsgBoxTest, UpAndDownWrapWithinTheChoices) {
    struct Case {
        int mode;
        const char* presses;         // 'u' Up, 'd' Down
        std::vector<int> selections; // after each press
    };
    const Case cases[] = {
        {4, "udd", {RvIFMsgBox::kManage, RvIFMsgBox::kContinue, RvIFMsgBox::kRetry}},
        {4, "ddd", {RvIFMsgBox::kRetry, RvIFMsgBox::kManage, RvIFMsgBox::kContinue}},
        {2, "dd", {RvIFMsgBox::kYes, RvIFMsgBox::kNo}},
        {6, "u", {RvIFMsgBox::kQuit}},
        {1, "ud", {RvIFMsgBox::kOk, RvIFMsgBox::kOk}},
        {0, "ud", {RvIFMsgBox::kNone, RvIFMsgBox::kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.presses);
        box.SetMode(c.mode);
        Sounds();
        const bool moves = c.mode >= 2;
        for (size_t i = 0; c.presses[i]; ++i) {
            EXPECT_TRUE(c.presses[i] == 'u' ? box.Input_Up(0) : box.Input_Down(0));
            EXPECT_EQ(box.GetCurSelection(), c.selections[i]);
            EXPECT_EQ(Sounds(), moves ? std::vector<int>{0} : std::vector<int>{});
            if (!moves) continue;
            const JIFTextButton* lit = box.mButtons[box.mSelection];
            EXPECT_EQ(lit->GetState(), JIFButton::kHighlighted);
            EXPECT_FLOAT_EQ(box.mCursor->mY, lit->mY + 10);
            EXPECT_FLOAT_EQ(box.mCursor->mInitY, lit->mY + 10);
            EXPECT_FLOAT_EQ(box.mCursor->mW, lit->mW + 30);
            for (const JIFTextButton* other : box.mButtons)
                if (other != lit) {
                    EXPECT_EQ(other->GetState(), JIFButton::kNormal);
                }
        }
    }
}

// Mode 6 puts the buttons 25 lower than built however often it is set, and the other modes put
// them back where they were built.
TEST_F(MsgBoxTest, ModeSixPlacesTheButtonsFromTheBuiltLayout) {
    const float built[] = {box.mButtons[0]->mY, box.mButtons[1]->mY, box.mButtons[2]->mY};
    EXPECT_FLOAT_EQ(built[0], 340 - 80);
    EXPECT_FLOAT_EQ(built[2], 340 - 30);
    for (int mode : {6, 6, 6, 2, 6, 0}) {
        SCOPED_TRACE(mode);
        box.SetMode(mode);
        for (int i = 0; i < RvIFMsgBox::kButtons; ++i) {
            const float expected = built[i] + (mode == 6 ? 25.0f : 0.0f);
            EXPECT_FLOAT_EQ(box.mButtons[i]->mY, expected);
            EXPECT_FLOAT_EQ(box.mButtons[i]->mInitY, expected);
        }
    }
}

// A mode outside 0 to 6 is refused and leaves the box as it was.
TEST_F(MsgBoxTest, ModesOutsideTheTableAreRefused) {
    box.SetMode(4);
    box.Input_Down(0);
    for (int mode : {7, 9, -1, 1000}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(box.SetMode(mode));
        EXPECT_EQ(box.mMode, 4);
        EXPECT_EQ(box.GetCurSelection(), RvIFMsgBox::kRetry);
        EXPECT_EQ(box.mButtons[1]->GetState(), JIFButton::kHighlighted);
    }
}

// The block and the single lines take turns: a line hides the block and leaves the other lines as
// they were; the block hides every line. There is no line 0 or 5, and the block holds 320
// characters.
TEST_F(MsgBoxTest, SingleLinesAndTheBlockTakeTurns) {
    auto visible = [this] {
        std::string shown;
        for (const IFText* text : box.mTexts) shown += text->mVisible ? '1' : '0';
        return shown;
    };
    box.SetText("interface.general.ok");
    EXPECT_EQ(visible(), "10000");
    EXPECT_TRUE(box.SetText(2, u"two"));
    EXPECT_EQ(visible(), "00100");
    EXPECT_EQ(Narrow(box.mTexts[2]->GetLine(0)), "two");
    EXPECT_TRUE(box.SetText(4, u"four"));
    EXPECT_EQ(visible(), "00101");
    EXPECT_FALSE(box.SetText(0, u"none"));
    EXPECT_FALSE(box.SetText(5, u"none"));
    EXPECT_EQ(visible(), "00101");
    box.SetText(u"block");
    EXPECT_EQ(visible(), "10000");
    EXPECT_EQ(Narrow(box.mTexts[0]->GetLine(0)), "block");
    // A text longer than the block's 320 characters is cut there.
    box.SetText(std::u16string(400, u'x').c_str());
    EXPECT_EQ(Narrow(box.mTexts[0]->GetText()), std::string(320, 'x'));
}

} // namespace
