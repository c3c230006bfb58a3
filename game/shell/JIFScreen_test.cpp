#include "game/shell/JIFScreen.h"

#include "game/shell/ShellFixture_test.h"
#include "game/shell/widgets/IFImage.h"
#include "game/shell/widgets/IFText.h"
#include "game/shell/widgets/JIFButton.h"

namespace {

// A widget that counts how often it is drawn.
class CountingObject : public IFObject {
public:
    void Render() override { ++renders; }
    float GetAlpha() const override { return colour.a; }
    KedoColorValue GetColor() const override { return colour; }
    void SetAlpha(float alpha) override { colour.a = alpha; }
    void SetColor(const KedoColorValue& c) override { colour = c; }
    int renders = 0;
    KedoColorValue colour{1, 1, 1, 1};
};

// A button that draws nothing.
class PlainButton : public JIFButton {
public:
    void Render() override {}
    float GetAlpha() const override { return 1.0f; }
    KedoColorValue GetColor() const override { return {1, 1, 1, 1}; }
    void SetAlpha(float) override {}
    void SetColor(const KedoColorValue&) override {}
};

template <class T>
T* Make(JIFScreen& screen, const char* name, IFGroup* into = nullptr) {
    auto* object = new T();
    object->IFObject::Init(name, true, 0, 0, 10, 10);
    if (into)
        into->Add(object);
    else
        screen.AddObject(object);
    return object;
}

class JIFScreenTest : public ShellFixture {
protected:
    void TearDown() override {
        screen.Done();
        ShellFixture::TearDown();
    }
    int SoundLines() {
        int n = 0;
        for (const std::string& line : TraceLines()) n += line.find(" sound 0") != std::string::npos;
        return n;
    }
    RecordingScreen screen{"S", log};
};

// The highlight passes disabled buttons along the link, with one sound; a ring whose others are all
// disabled, a ring of disabled buttons that never leads back, a missing link and the button itself
// all leave it where it is, silently.
TEST_F(JIFScreenTest, FollowCurBtnLinkSkipsDisabledButtonsAndStopsAtRings) {
    struct Case {
        const char* what;
        // Each button's left link (index into the buttons, -1 none) and whether it is disabled;
        // button 0 is highlighted.
        std::vector<int> left;
        std::vector<bool> disabled;
        int expected; // the highlighted button after following link 0; -1: no move
    };
    const Case cases[] = {
        {"two disabled, then a normal one", {1, 2, 3, -1}, {false, true, true, false}, 3},
        {"ring of three, the others disabled", {1, 2, 0}, {false, true, true}, -1},
        {"ring of disabled ones away from the start", {1, 2, 1}, {false, true, true}, -1},
        {"disabled to the edge", {1, -1}, {false, true}, -1},
        {"no link", {-1}, {false}, -1},
        {"linked to itself", {0}, {false}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen.Done();
        std::vector<JIFButton*> buttons;
        for (size_t i = 0; i < c.left.size(); ++i) buttons.push_back(Make<PlainButton>(screen, "b"));
        for (size_t i = 0; i < c.left.size(); ++i) {
            buttons[i]->mLinks[0] = c.left[i] >= 0 ? buttons[size_t(c.left[i])] : nullptr;
            if (c.disabled[i]) buttons[i]->SetState(JIFButton::kDisabled);
        }
        screen.mCurBtn = buttons[0];
        buttons[0]->SetState(JIFButton::kHighlighted);
        const int soundsBefore = SoundLines();
        const bool moved = screen.FollowCurBtnLink(0);
        EXPECT_EQ(moved, c.expected >= 0);
        EXPECT_EQ(SoundLines() - soundsBefore, moved ? 1 : 0);
        const JIFButton* now = c.expected >= 0 ? buttons[size_t(c.expected)] : buttons[0];
        EXPECT_EQ(screen.mCurBtn, now);
        EXPECT_EQ(now->GetState(), JIFButton::kHighlighted);
        if (moved) {
            EXPECT_EQ(buttons[0]->GetState(), JIFButton::kNormal);
        }
    }
}

// A panel moves along its links without skipping disabled buttons.
TEST_F(JIFScreenTest, PanelFollowsLinksOntoDisabledButtons) {
    struct Panel : JIFSubScreen {
        void Init() override {}
    } panel;
    PlainButton first, second;
    first.mLinks[2] = &second;
    second.SetState(JIFButton::kDisabled);
    panel.mCurBtn = &first;
    EXPECT_FALSE(panel.FollowCurBtnLink(0));
    EXPECT_TRUE(panel.FollowCurBtnLink(2));
    EXPECT_EQ(panel.mCurBtn, &second);
    EXPECT_EQ(second.GetState(), JIFButton::kHighlighted);
    EXPECT_EQ(first.GetState(), JIFButton::kNormal);
    // Leaving the panel puts its highlighted button back to normal.
    panel.Exit();
    EXPECT_EQ(second.GetState(), JIFButton::kNormal);
}

// A button map links buttons found anywhere in the screen, groups included; an empty name keeps a
// link, a missing neighbour leaves none, and a row naming no button is skipped without harm to the
// rows after it.
TEST_F(JIFScreenTest, ButtonMapsLinkButtonsAndSkipRowsWithoutTheirButton) {
    auto* group = Make<IFGroup>(screen, "group");
    JIFButton* one = Make<PlainButton>(screen, "ONE");
    JIFButton* two = Make<PlainButton>(screen, "TWO", group);
    JIFButton* three = Make<PlainButton>(screen, "THREE");
    Make<CountingObject>(screen, "NOTABUTTON");
    PlainButton keep;
    one->mLinks[1] = &keep;
    const JIFButtonMap rows[] = {
        {{"ONE", "THREE", "", "TWO", "MISSING"}},
        {{"NOWHERE", "ONE", "ONE", "ONE", "ONE"}},
        {{"NOTABUTTON", "ONE", "ONE", "ONE", "ONE"}},
        {{"TWO", "ONE", nullptr, "NOTABUTTON", "THREE"}},
    };
    screen.BuildButtonConnections(rows, 4);
    EXPECT_EQ(one->mLinks[0], three);
    EXPECT_EQ(one->mLinks[1], &keep);
    EXPECT_EQ(one->mLinks[2], two);
    EXPECT_EQ(one->mLinks[3], nullptr);
    EXPECT_EQ(two->mLinks[0], one);
    EXPECT_EQ(two->mLinks[1], nullptr);
    EXPECT_EQ(two->mLinks[2], nullptr);
    EXPECT_EQ(two->mLinks[3], three);
    for (int link = 0; link < 4; ++link) EXPECT_EQ(three->mLinks[link], nullptr);
}

// FindObject walks the list in order and goes into a group right after testing it; exact asks for
// the very type, otherwise one shared bit is enough.
TEST_F(JIFScreenTest, FindObjectIsDepthFirstExactOrByAnyBit) {
    auto* group = Make<IFGroup>(screen, "X");
    auto* inner = Make<IFGroup>(screen, "inner", group);
    IFText* deepText = Make<IFText>(screen, "X", inner);
    IFImage* image = Make<IFImage>(screen, "X");
    JIFButton* button = Make<PlainButton>(screen, "X");
    struct Case {
        unsigned short mask;
        bool exact;
        IFObject* expected;
    };
    const Case cases[] = {
        {1, true, group}, {2, false, deepText},     {6, false, deepText},  {6, true, nullptr},
        {4, true, image}, {0x102, false, deepText}, {0x100, true, button}, {0x400, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << (c.exact ? " exact" : ""));
        EXPECT_EQ(screen.FindObject("X", c.mask, c.exact), c.expected);
    }
    EXPECT_EQ(screen.FindObject("x", 2, false), deepText); // names are compared by the shared CRC
    EXPECT_EQ(screen.FindObject("Y", 0xFFFF, false), nullptr);
}

// The screen draws visible widgets whose alpha is above 0; it counts its time from each entry and
// leaves its highlighted button normal, but still highlighted as far as it knows, on exit.
TEST_F(JIFScreenTest, DrawsVisibleWidgetsAboveZeroAlphaAndResetsOnEntry) {
    CountingObject* shown = Make<CountingObject>(screen, "shown");
    CountingObject* clear = Make<CountingObject>(screen, "clear");
    CountingObject* hidden = Make<CountingObject>(screen, "hidden");
    JIFButton* button = Make<PlainButton>(screen, "button");
    clear->SetAlpha(0.0f);
    hidden->mVisible = false;
    screen.JIFScreen::Render();
    EXPECT_EQ(shown->renders, 1);
    EXPECT_EQ(clear->renders, 0);
    EXPECT_EQ(hidden->renders, 0);

    screen.JIFScreen::Update(0.5f);
    screen.JIFScreen::Update(0.25f);
    EXPECT_FLOAT_EQ(screen.mTime, 0.75f);
    screen.mCurBtn = button;
    button->SetState(JIFButton::kHighlighted);
    screen.JIFScreen::Exit();
    EXPECT_EQ(button->GetState(), JIFButton::kNormal);
    EXPECT_EQ(screen.mCurBtn, button);
    screen.JIFScreen::Enter();
    EXPECT_EQ(screen.mTime, 0.0f);
    // Left twice, as clearing the stack does with covered screens: no harm.
    screen.JIFScreen::Exit();
    screen.JIFScreen::Exit();
    EXPECT_EQ(screen.mCurBtn, button);
}

} // namespace
