#include "game/shell/widgets/JIFKeyboard.h"

#include "game/shell/widgets/IFText.h"
#include "game/shell/widgets/JIFTextButton.h"
#include "game/shell/widgets/PanelFixture_test.h"
#include "game/shell/widgets/RvIFGlowBox.h"

namespace {

class KeyboardTest : public PanelFixture {
protected:
    void Build(int maxLength, const std::u16string& alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") {
        LoadTexts(alphabet);
        keyboard.IFObject::Init("KEYBOARD", true, 320, 240, 480, 280);
        keyboard.Init(maxLength);
        keyboard.Enter();
        Sounds();
    }
    JIFButton* Key(const char* name) {
        return static_cast<JIFButton*>(keyboard.FindObject(name, IFObject::kButton, false));
    }
    JIFButton* Key(int n) { return Key(("ALPHA_" + std::to_string(n)).c_str()); }
    // Highlights a key as the player would have left it.
    void Highlight(JIFButton* key) {
        keyboard.mCurBtn = key;
        key->SetState(JIFButton::kHighlighted);
    }
    std::string Typed() const { return Narrow(keyboard.mString); }
    std::string Shown() const { return Narrow(keyboard.mTextBox->GetLine(0)); }

    JIFKeyboard keyboard;
};

// With maximum 11 ten characters go in, each with shell sound 5; the eleventh press is refused,
// returning false, silently.
TEST_F(KeyboardTest, TypingStopsOneShortOfTheMaximum) {
    Build(11);
    ASSERT_EQ(keyboard.mCurBtn, Key(0));
    for (int i = 0; i < 10; ++i) {
        Highlight(Key(i));
        EXPECT_TRUE(keyboard.Input_Accept(0));
    }
    EXPECT_EQ(Typed(), "ABCDEFGHIJ");
    EXPECT_EQ(Shown(), "ABCDEFGHIJ");
    EXPECT_EQ(keyboard.mLength, 10);
    EXPECT_EQ(Sounds(), std::vector<int>(10, 5));
    EXPECT_FALSE(keyboard.Input_Accept(0));
    EXPECT_EQ(Typed(), "ABCDEFGHIJ");
    EXPECT_EQ(Sounds(), std::vector<int>{});
    EXPECT_EQ(keyboard.mResult, 0);
}

// A maximum beyond the 24-character buffer is brought down to 24 (23 characters), one below 1 up
// to 1 (none); a string of 24 characters or more is cut to 23.
TEST_F(KeyboardTest, MaximumAndStringKeepToTheBuffer) {
    struct Case {
        int maxLength;
        int kept;
        int typeable;
    };
    const Case cases[] = {{30, 24, 23}, {24, 24, 23}, {11, 11, 10}, {1, 1, 0}, {0, 1, 0}, {-5, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLength);
        TearDown();
        SetUp();
        Build(c.maxLength);
        EXPECT_EQ(keyboard.mMaxLength, c.kept);
        while (keyboard.Input_Accept(0)) {
            ASSERT_LE(keyboard.mLength, JIFKeyboard::kStringChars - 1);
        }
        EXPECT_EQ(keyboard.mLength, c.typeable);
    }
    struct Text {
        size_t length;
        size_t kept;
    };
    for (const Text& t : {Text{23, 23}, Text{24, 23}, Text{100, 23}, Text{0, 0}}) {
        SCOPED_TRACE(t.length);
        const std::u16string text(t.length, u'Q');
        keyboard.SetString(text.c_str());
        EXPECT_EQ(Typed(), std::string(t.kept, 'Q'));
        EXPECT_EQ(keyboard.mLength, int(t.kept));
        EXPECT_EQ(Shown(), Typed());
    }
    keyboard.SetString(nullptr);
    EXPECT_EQ(keyboard.mLength, 0);
}

// OK and Start refuse an empty string with sound 4 and no result (Start first moving the highlight
// to OK); with text they accept it. Back deletes one character a press, then leaves with -1 and the
// highlight on BACK; Accept on DELETE removes a character, on BACK leaves.
TEST_F(KeyboardTest, OkStartBackAndDelete) {
    Build(11);
    Highlight(Key("OK"));
    EXPECT_TRUE(keyboard.Input_Accept(0));
    EXPECT_EQ(Sounds(), std::vector<int>{4});
    EXPECT_EQ(keyboard.mResult, 0);

    Highlight(Key(5));
    EXPECT_TRUE(keyboard.Input_Start(0));
    EXPECT_EQ(keyboard.mCurBtn, Key("OK"));
    EXPECT_EQ(Key(5)->GetState(), JIFButton::kNormal);
    EXPECT_EQ(Key("OK")->GetState(), JIFButton::kHighlighted);
    EXPECT_FLOAT_EQ(keyboard.mCursor->mW, 100);
    EXPECT_EQ(Sounds(), std::vector<int>{4});
    EXPECT_EQ(keyboard.mResult, 0);

    keyboard.SetString(u"ABC");
    Highlight(Key("DELETE"));
    EXPECT_TRUE(keyboard.Input_Accept(0));
    EXPECT_EQ(Typed(), "AB");
    EXPECT_TRUE(keyboard.Input_Back(0));
    EXPECT_TRUE(keyboard.Input_Back(0));
    EXPECT_EQ(Typed(), "");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(keyboard.mResult, 0);
    EXPECT_EQ(Sounds(), (std::vector<int>{3, 3, 3}));
    EXPECT_TRUE(keyboard.Input_Accept(0)); // DELETE on nothing
    EXPECT_EQ(Sounds(), std::vector<int>{});
    EXPECT_TRUE(keyboard.Input_Back(0));
    EXPECT_EQ(keyboard.mResult, -1);
    EXPECT_EQ(keyboard.mCurBtn, Key("BACK"));
    EXPECT_EQ(Sounds(), std::vector<int>{3});

    keyboard.Enter();
    EXPECT_EQ(keyboard.mResult, 0);
    EXPECT_EQ(keyboard.mCurBtn, Key(0));
    EXPECT_EQ(Key("BACK")->GetState(), JIFButton::kNormal);
    keyboard.SetString(u"AB");
    EXPECT_TRUE(keyboard.Input_Start(0));
    EXPECT_EQ(keyboard.mResult, 1);
    EXPECT_EQ(Sounds(), std::vector<int>{});

    keyboard.Enter();
    Highlight(Key("BACK"));
    EXPECT_TRUE(keyboard.Input_Accept(0));
    EXPECT_EQ(keyboard.mResult, -1);
    EXPECT_EQ(Typed(), "AB");
}

// Moves over the grid: rows wrap left and right, the bottom row leads down to the command key of
// its column group and the command keys up to keys 32, 35 and 38; a missing key is an edge, left
// silently. The cursor follows: on the key's x, 11 below its y, 22 wide on keys and 100 on commands.
TEST_F(KeyboardTest, MovesFollowTheGrid) {
    struct Case {
        int letters;
        const char* from;
        char move;      // l, u, r, d
        const char* to; // null: no move
    };
    const Case cases[] = {
        {40, "ALPHA_10", 'l', "ALPHA_19"}, {40, "ALPHA_19", 'r', "ALPHA_10"},
        {40, "ALPHA_0", 'u', nullptr},     {40, "ALPHA_3", 'd', "ALPHA_13"},
        {40, "ALPHA_32", 'd', "DELETE"},   {40, "ALPHA_35", 'd', "BACK"},
        {40, "ALPHA_39", 'd', "OK"},       {40, "ALPHA_30", 'd', "DELETE"},
        {40, "ALPHA_36", 'd', "OK"},       {40, "BACK", 'u', "ALPHA_35"},
        {40, "DELETE", 'u', "ALPHA_32"},   {40, "OK", 'u', "ALPHA_38"},
        {40, "BACK", 'l', "DELETE"},       {40, "BACK", 'r', "OK"},
        {40, "OK", 'r', nullptr},          {40, "OK", 'd', nullptr},
        {26, "ALPHA_25", 'r', nullptr},    {26, "ALPHA_20", 'l', nullptr},
        {26, "ALPHA_16", 'd', nullptr},    {26, "BACK", 'u', nullptr},
        {26, "ALPHA_25", 'l', "ALPHA_24"},
    };
    const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.letters) + " " + c.from + " " + c.move);
        TearDown();
        SetUp();
        Build(24, letters.substr(0, size_t(c.letters)));
        ASSERT_EQ(keyboard.KeyCount(), c.letters);
        JIFButton* from = Key(c.from);
        ASSERT_NE(from, nullptr);
        Highlight(from);
        const float width = keyboard.mCursor->mW;
        const bool moved = c.move == 'l'   ? keyboard.Input_Left(0)
                           : c.move == 'u' ? keyboard.Input_Up(0)
                           : c.move == 'r' ? keyboard.Input_Right(0)
                                           : keyboard.Input_Down(0);
        EXPECT_EQ(moved, c.to != nullptr);
        JIFButton* to = c.to ? Key(c.to) : from;
        EXPECT_EQ(keyboard.mCurBtn, to);
        EXPECT_EQ(to->GetState(), JIFButton::kHighlighted);
        EXPECT_EQ(Sounds(), moved ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_FLOAT_EQ(keyboard.mCursor->mX, to->mX);
        EXPECT_FLOAT_EQ(keyboard.mCursor->mY, to->mY + 11);
        // Up onto a key narrows the cursor, Down onto a command key widens it, moved or not.
        const bool onKey = to->mName[0] == 'A';
        const float expected = c.move == 'u' && onKey ? 22 : c.move == 'd' && !onKey ? 100 : width;
        EXPECT_FLOAT_EQ(keyboard.mCursor->mW, expected);
    }
}

// The keys stand in rows of ten under the text box; an alphabet of more than 40 characters gives
// 40 keys, an empty one none (and nothing to type).
TEST_F(KeyboardTest, KeysComeFromTheAlphabet) {
    Build(24, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn");
    EXPECT_EQ(keyboard.KeyCount(), 40);
    EXPECT_EQ(Key(40), nullptr);
    const auto* key = static_cast<JIFTextButton*>(Key(23));
    EXPECT_EQ(Narrow(key->mText), "X");
    EXPECT_FLOAT_EQ(key->mX, 320 - 198 + 44 * 3);
    EXPECT_FLOAT_EQ(key->mY, 100 + 79 + 33 * 2);
    EXPECT_FLOAT_EQ(Key("BACK")->mY, 100 + 211);
    EXPECT_FLOAT_EQ(keyboard.mCursor->mX, Key(0)->mX);
    EXPECT_EQ(Key(0)->GetState(), JIFButton::kNormal);

    TearDown();
    SetUp();
    Build(24, u"");
    EXPECT_EQ(keyboard.KeyCount(), 0);
    EXPECT_EQ(keyboard.mCurBtn, nullptr);
    EXPECT_TRUE(keyboard.Input_Accept(0));
    EXPECT_FALSE(keyboard.Input_Right(0));
    EXPECT_EQ(keyboard.mLength, 0);
}

} // namespace
