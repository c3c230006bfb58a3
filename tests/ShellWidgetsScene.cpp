/*
 * Lays out a fixed set of widgets by hand and routes the pad to two of them. Init creates
 * everything and adds it in drawing order, keeping pointers to the cursor, the first button and
 * the message box for later. Left and Right follow links between the buttons, which change the
 * base screen's current button; Update then fits the cursor to that button. Up and Down bypass the
 * buttons and go to the message box. Enter and the input handlers rely on the pointers Init has
 * set.
 */
#include "tests/ShellWidgetsScene.h"

#include <cstdio>

#include "game/shell/JIFScreen.h"
#include "game/shell/widgets/IFImage.h"
#include "game/shell/widgets/IFMesh.h"
#include "game/shell/widgets/IFText.h"
#include "game/shell/widgets/JIFTextButton.h"
#include "game/shell/widgets/RvIFGlowBox.h"
#include "game/shell/widgets/RvIFMeter.h"
#include "game/shell/widgets/RvIFMsgBox.h"

namespace {

constexpr KedoColorValue kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr KedoColorValue kHighlight{0.5f, 0.75f, 1.0f, 1.0f};
constexpr KedoColorValue kDisabled{0.5f, 0.5f, 0.5f, 1.0f};

class WidgetsScreen : public JIFScreen {
public:
    const char* GetName() const override { return "widgets"; }

    void Init() override {
        JIFScreen::Init();
        auto* image = new IFImage;
        // Many widgets here are set up twice: the qualified call gives the base object its name
        // and placement, and the widget's own Init, which would hide the base's, gives its
        // content.
        image->IFObject::Init("IMAGE", true, 70.0f, 70.0f, -1.0f, -1.0f);
        image->Init("hover_icon.tga", kWhite, 0.0f, 0.0f, -1.0f, -1.0f);
        AddObject(image);

        auto* text = new IFText;
        text->IFObject::Init("WORDS", true, 320.0f, 70.0f, 200.0f, -1.0f);
        text->Init("LARGE", kWhite, 1, 1, "");
        text->SetText(u"Interfaceobjects Shellharnessing", 1.0f);
        AddObject(text);

        // The cursor first, so that it lies under the buttons.
        mCursor = new RvIFGlowBox;
        mCursor->Init("CURSOR", true, 0.0f, 0.0f, 10.0f, 10.0f, 3, true);
        AddObject(mCursor);
        const char* const labels[] = {"B1", "B2", "B3"};
        JIFTextButton* buttons[3];
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new JIFTextButton;
            // The buttons stand at x 220, 320 and 420. The names given here are the ones the ring
            // below links by, so the two must stay in step.
            buttons[i]->IFObject::Init(labels[i], true, 220.0f + 100.0f * float(i), 160.0f, 0.0f, 0.0f);
            buttons[i]->Init("TITLE_B", 1, "", kWhite, kWhite, kHighlight, kDisabled);
            // The label is built from the index: i = 1 gives 'B', '2' and the closing zero.
            char16_t label[3] = {u'B', char16_t(u'1' + i), 0};
            buttons[i]->SetText(label);
            AddObject(buttons[i]);
        }
        // A ring: right from B1 to B2 to B3 and back to B1, left the other way.
        const JIFButtonMap ring[] = {
            {{"B1", "B3", "", "B2", ""}},
            {{"B2", "B1", "", "B3", ""}},
            {{"B3", "B2", "", "B1", ""}},
        };
        BuildButtonConnections(ring, 3);
        // B2 keeps its place in the ring although it is disabled, so the links on either side
        // still name it.
        buttons[1]->SetState(JIFButton::kDisabled);
        mFirst = buttons[0];

        auto* meter = new RvIFMeter;
        meter->IFObject::Init("METER", true, 320.0f, 230.0f, 0.0f, 0.0f);
        meter->Init(5, 12);
        AddObject(meter);

        for (int style = 0; style < 4; ++style) {
            auto* box = new RvIFGlowBox;
            char name[16];
            std::snprintf(name, sizeof name, "BOX%d", style);
            // The centres step by 140 and each box is 100 wide: x is 110, 250, 390 and 530, with
            // 40 between neighbours.
            box->Init(name, true, 110.0f + 140.0f * float(style), 310.0f, 100.0f, 50.0f, uint8_t(style),
                      true);
            auto* label = new IFText;
            label->IFObject::Init(name, true, box->mX, box->mY, -1.0f, -1.0f);
            label->Init("DEFAULT", kWhite, 1, 1, "");
            const char16_t digit[2] = {char16_t(u'0' + style), 0};
            label->SetText(digit, 1.0f);
            // The label takes the box's own position and is added to the box, not to the screen;
            // the screen gets the box alone.
            box->Add(label);
            AddObject(box);
        }

        auto* figure = new IFAnimatedMesh;
        figure->Init("FIGURE", "Meshes/figure.msh", true, 560.0f, 120.0f, 1.0f, true);
        figure->SetAnimation("walk");
        // In the camera's space: to the right of the buttons, a few metres ahead.
        figure->mPos = KedoVector3(2.9f, 0.9f, 6.0f);
        AddObject(figure);

        AddMessageBox();
    }

    void Enter() override {
        JIFScreen::Enter();
        // On a second entry the button left highlighted goes back to normal first, so that it does
        // not stay lit beside B1. On the first entry there may be no current button yet.
        if (mCurBtn) mCurBtn->SetState(JIFButton::kNormal);
        mCurBtn = mFirst;
        mCurBtn->SetState(JIFButton::kHighlighted);
    }

    void Update(float step) override {
        // The cursor sits round the highlighted button.
        if (mCurBtn) {
            // The current and the mInit fields are written together so that they agree. A button
            // 40 wide and 20 high gets a cursor 64 by 28, its y set 10 below the button's mY. This
            // comes before the base update, so that update already works with the new place and
            // size.
            mCursor->mX = mCursor->mInitX = mCurBtn->mX;
            mCursor->mY = mCursor->mInitY = mCurBtn->mY + mCurBtn->mH * 0.5f;
            mCursor->mW = mCursor->mInitW = mCurBtn->mW + 24.0f;
            mCursor->mH = mCursor->mInitH = mCurBtn->mH + 8.0f;
        }
        JIFScreen::Update(step);
    }

    bool Input_Left(int) override {
        // The argument is the link's position in the ring's rows, not a direction constant: 0
        // here, 2 for Right.
        FollowCurBtnLink(0);
        return true;
    }
    bool Input_Right(int) override {
        FollowCurBtnLink(2);
        return true;
    }
    // Up and Down move the message box's selection.
    bool Input_Up(int pad) override { return MessageBoxInput(pad, true); }
    bool Input_Down(int pad) override { return MessageBoxInput(pad, false); }

private:
    // The message box in mode 4 joins the scene here, built last so that it lies over the rest.
    void AddMessageBox() {
        mBox = new RvIFMsgBox;
        mBox->IFObject::Init("MSGBOX", true, 320.0f, 385.0f, 300.0f, 110.0f);
        mBox->Init();
        // The mode and text are set after both Init calls, on a box that is already set up.
        mBox->SetMode(4);
        mBox->SetText(u"No save in slot A");
        AddObject(mBox);
    }
    // The message box's Up (or Down) handler.
    bool MessageBoxInput(int pad, bool up) { return up ? mBox->Input_Up(pad) : mBox->Input_Down(pad); }

    RvIFGlowBox* mCursor = nullptr;
    JIFButton* mFirst = nullptr;
    RvIFMsgBox* mBox = nullptr;
};

} // namespace

JIFScreen* WidgetsScene() {
    // Made at the first call and kept until the program ends; later calls return the same screen,
    // which the caller must not delete.
    static WidgetsScreen screen;
    return &screen;
}
