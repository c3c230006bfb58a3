// Images, texts and groups as the screens place and draw them.
#include <string>

#include "game/shell/JIFScreen.h"
#include "game/shell/widgets/IFGroup.h"
#include "game/shell/widgets/IFImage.h"
#include "game/shell/widgets/IFText.h"
#include "game/shell/widgets/WidgetFixture_test.h"

using namespace widgettest;

namespace {

constexpr KedoColorValue kWhite{1, 1, 1, 1};

class IFObjectTest : public WidgetTest {};

// Checks how -1 is resolved for the drawn size and for the source rectangle, then that the quad is
// centred on (100, 50).
TEST_F(IFObjectTest, ImageTakesItsSizeAndSourceFromTheTextureAndDrawsCentred) {
    struct Case {
        const char* what;
        const char* texture;
        float w, h, srcX, srcY, srcW, srcH;
        float expectW, expectH, expectSrcW, expectSrcH;
    } cases[] = {
        {"-1 x -1, whole texture", "icon_32x16", -1, -1, 0, 0, -1, -1, 32, 16, 32, 16},
        {"given size, rest of the texture", "icon_32x16", 10, 20, 8, 4, -1, -1, 10, 20, 24, 12},
        {"given source", "icon_32x16", -1, 5, 2, 2, 6, 7, 32, 5, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera.draws.clear();
        IFImage image;
        // The base Init has to come first: it leaves the -1 that the image's own Init replaces.
        image.IFObject::Init("image", true, 100, 50, c.w, c.h);
        image.Init(c.texture, kWhite, c.srcX, c.srcY, c.srcW, c.srcH);
        EXPECT_EQ(image.mW, c.expectW);
        EXPECT_EQ(image.mH, c.expectH);
        // The initial size must follow too, because Scale multiplies that one.
        EXPECT_EQ(image.mInitW, c.expectW);
        EXPECT_EQ(image.mInitH, c.expectH);
        EXPECT_EQ(image.mSrcW, c.expectSrcW);
        EXPECT_EQ(image.mSrcH, c.expectSrcH);
        image.Render();
        const auto quads = Quads2D();
        ASSERT_EQ(quads.size(), 1u);
        const Box box = BoxOf(quads[0]);
        // In the first case, 100 - 32 / 2 = 84.
        EXPECT_FLOAT_EQ(box.x, 100 - c.expectW / 2);
        EXPECT_FLOAT_EQ(box.y, 50 - c.expectH / 2);
        EXPECT_FLOAT_EQ(box.w, c.expectW);
        EXPECT_FLOAT_EQ(box.h, c.expectH);
        // The texel rectangle, in texture units.
        EXPECT_FLOAT_EQ(quads[0][0].u, c.srcX / 32);
        // Vertex 3 is the corner opposite vertex 0, so the two together fix the source rectangle.
        EXPECT_FLOAT_EQ(quads[0][3].u, (c.srcX + c.expectSrcW) / 32);
        EXPECT_FLOAT_EQ(quads[0][3].v, (c.srcY + c.expectSrcH) / 16);
    }
}

TEST_F(IFObjectTest, ImageWithoutItsTextureHasNoSizeAndDrawsNothing) {
    // Without a video device IFUseSurface returns null before trying to load.
    KedoCamera::SetVideo(nullptr);
    IFImage image;
    // A real size is given to show that the failed fetch overrides it.
    image.IFObject::Init("image", true, 100, 50, 30, 40);
    image.Init("missing.tga", kWhite, 0, 0, -1, -1);
    EXPECT_EQ(image.mW, 0);
    EXPECT_EQ(image.mH, 0);
    EXPECT_EQ(image.mInitH, 0);
    image.Render();
    EXPECT_TRUE(camera.draws.empty());
    // Puts the fixture's device back after the test took it away.
    KedoCamera::SetVideo(&video);
}

// Two words of 120 pixels each (15 letters of 8) with a space of 4 between them.
const std::u16string kTwoWords = u"aaaaaaaaaaaaaaa bbbbbbbbbbbbbbb";

// The line count depends on whether 120 + 4 + 120 = 244 pixels fit in the width.
TEST_F(IFObjectTest, TextBreaksAtItsWidthOnlyWhenItHasOne) {
    UseFont("plain", 16);
    PutText("two", kTwoWords);
    struct Case {
        float width;
        // 244 is the exact fit and stays on one line; 243 is one pixel short and breaks. A width
        // of -1 sets no limit.
        int lines;
    } cases[] = {{200, 2}, {-1, 1}, {300, 1}, {244, 1}, {243, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        IFText text;
        text.IFObject::Init("text", true, 320, 100, c.width, -1);
        text.Init("plain", kWhite, 1, 0, "two");
        EXPECT_EQ(text.GetLineCount(), c.lines);
        // The height was given as -1, so it comes from the content: 16 for each line.
        EXPECT_FLOAT_EQ(text.mH, 16.0f * float(c.lines));
        EXPECT_FLOAT_EQ(text.mInitH, text.mH);
    }
    // The same at a scale: the height follows it; an empty key keeps the lines counted before.
    IFText text;
    text.IFObject::Init("text", true, 320, 100, 200, -1);
    text.Init("plain", kWhite, 1, 0, "two");
    text.SetText("two", 1.5f);
    // Two lines of 16 at scale 1.5 make 48.
    EXPECT_FLOAT_EQ(text.mH, 2 * 1.5f * 16);
    text.SetText("", 1.0f);
    EXPECT_EQ(text.mLength, 0);
    EXPECT_EQ(text.GetLineCount(), 2);
}

// The first glyph's top of each line drawn (shadows off, so each line is one draw).
std::vector<float> LineTops(const std::vector<const RecordedDraw*>& draws) {
    std::vector<float> tops;
    for (const RecordedDraw* d : draws) tops.push_back(d->vertices[0].y);
    return tops;
}

// Compares the tops of both lines, which shows the step between them and the shift of the whole
// block.
TEST_F(IFObjectTest, LineStepAndVerticalAlignmentFollowTheLanguage) {
    UseFont("plain", 16);
    PutText("two", kTwoWords);
    struct Case {
        int language;
        int valign;
        std::vector<float> tops;
    } cases[] = {
        // Step int(1.1 x 16) = 17; middle moves (16 - 34) / 2 = -9.
        {0, 0, {100, 117}},
        {0, 1, {91, 108}},
        {0, 2, {83, 100}},
        // Language 5: step 16 - 5 = 11, and 3 pixels further up.
        {5, 0, {97, 108}},
        {5, 1, {94, 105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " valign " << c.valign);
        // The language is a global that the text reads, so it is set before the text is built and
        // drawn.
        gLanguage = c.language;
        camera.draws.clear();
        IFText text;
        text.IFObject::Init("text", true, 320, 100, 200, -1);
        text.Init("plain", kWhite, 0, c.valign, "two");
        // With the shadow on, each line would add a second draw and LineTops would list tops
        // twice.
        text.mShadow = false;
        text.Render();
        EXPECT_EQ(LineTops(TextDraws()), c.tops);
    }
}

TEST_F(IFObjectTest, TextAlignsEachLineAndDrawsItsShadowOnePixelOff) {
    UseFont("plain", 16);
    PutText("two", kTwoWords);
    struct Case {
        int align;
        // Centred takes off half the width, 320 - 60 = 260, and right aligned all of it, 320 - 120
        // = 200.
        float left; // of a 120-pixel line anchored at x 320
    } cases[] = {{0, 320}, {1, 260}, {2, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        camera.draws.clear();
        IFText text;
        text.IFObject::Init("text", true, 320, 100, 200, -1);
        text.Init("plain", KedoColorValue{1, 0.5f, 0, 0.5f}, c.align, 0, "two");
        text.Render();
        const auto draws = TextDraws();
        ASSERT_EQ(draws.size(), 4u); // shadow and text of two lines
        // The shadow comes before its text, so the text covers it. It is black, one pixel right
        // and down, and takes the text's alpha.
        EXPECT_EQ(draws[0]->vertices[0].x, c.left + 1);
        EXPECT_EQ(draws[0]->vertices[0].y, 101);
        EXPECT_EQ(draws[0]->vertices[0].colour.r, 0);
        EXPECT_EQ(draws[0]->vertices[0].colour.a, 127);
        EXPECT_EQ(draws[1]->vertices[0].x, c.left);
        EXPECT_EQ(draws[1]->vertices[0].colour.r, 255);
        // 0.5 becomes 127 because the byte conversion cuts 127.5 instead of rounding.
        EXPECT_EQ(draws[1]->vertices[0].colour.g, 127);
        EXPECT_EQ(draws[1]->vertices[0].colour.a, 127);
    }
}

// Scale widens every glyph of the shared font, for every text in it, until a shadowed text is
// drawn, which sets the extra size back to 0.
TEST_F(IFObjectTest, ScaleWidensTheSharedFontUntilAShadowedTextIsDrawn) {
    Font* font = UseFont("plain", 16);
    PutText("word", u"ab");
    IFText scaled, other;
    // Both texts use the same font object, which is what lets scaling one change the other.
    for (IFText* t : {&scaled, &other}) {
        t->IFObject::Init("text", true, 100, 100, -1, -1);
        t->Init("plain", kWhite, 0, 0, "word");
        t->mShadow = false;
    }
    scaled.Scale(2, 3);
    // The factors land in the font as extra pixels, not as a multiplier: a glyph of 8 becomes 10,
    // not 16.
    EXPECT_EQ(font->drawGrowX, 2);
    EXPECT_EQ(font->drawGrowY, 3);
    EXPECT_EQ(scaled.mW, -1); // the text keeps its size
    other.Render();
    EXPECT_EQ(TextDraws().back()->vertices[2].x - TextDraws().back()->vertices[0].x, 10); // 8 + 2
    // Turning the shadow on for the other text is enough to reset the font for both.
    other.mShadow = true;
    other.Render();
    EXPECT_EQ(font->drawGrowX, 0);
    EXPECT_EQ(font->drawGrowY, 0);
}

TEST_F(IFObjectTest, LongTextsAreCutToTheBufferAndAMissingFontDrawsNothing) {
    UseFont("plain", 16);
    // 400 characters are more than the buffer takes, so the length must stop at kMaxChars.
    PutText("long", std::u16string(400, u'a'));
    IFText text;
    text.IFObject::Init("text", true, 0, 0, -1, -1);
    text.Init("plain", kWhite, 0, 0, "long");
    EXPECT_EQ(text.mLength, IFText::kMaxChars);
    const std::u16string direct(400, u'b');
    // This overload takes the characters themselves, not a key, and has to respect the same limit.
    text.SetText(direct.c_str(), 1.0f);
    EXPECT_EQ(text.mLength, IFText::kMaxChars);
    // The terminator sits just after the last kept character, so the buffer needs one more element
    // than kMaxChars.
    EXPECT_EQ(text.mText[IFText::kMaxChars], 0);

    IFText lost;
    lost.IFObject::Init("lost", true, 0, 0, 200, -1);
    lost.Init("nosuchfont", kWhite, 0, 0, "long");
    EXPECT_EQ(lost.GetFont(), nullptr);
    // No font means no line height, so the -1 is replaced by 0 even though the text exists.
    EXPECT_EQ(lost.mH, 0);
    // Render and Scale must both cope with a null font.
    lost.Render();
    lost.Scale(2, 2);
    EXPECT_TRUE(camera.draws.empty());
}

// A leaf that counts its draws.
class Leaf : public IFImage {
public:
    // Replaces the image's drawing, so no texture is needed and the counter shows whether the
    // parent called it.
    void Render() override { ++renders; }
    int renders = 0;
};

// A group's alpha reaches every child; the screen then skips the group, while a group inside a
// group is still drawn, since groups test only visibility.
TEST_F(IFObjectTest, GroupAlphaReachesEveryChildAndOnlyScreensTestIt) {
    ListeningScreen screen;
    // Children are made with new because the group deletes them.
    auto* outer = new IFGroup;
    outer->IFObject::Init("outer", true, 0, 0, 0, 0);
    auto* inner = new IFGroup;
    inner->IFObject::Init("inner", true, 0, 0, 0, 0);
    auto* a = new Leaf;
    a->IFObject::Init("a", true, 0, 0, 1, 1);
    auto* b = new Leaf;
    b->IFObject::Init("b", true, 0, 0, 1, 1);
    auto* hidden = new Leaf;
    hidden->IFObject::Init("hidden", false, 0, 0, 1, 1);
    inner->Add(b);
    inner->Add(hidden);
    outer->Add(a);
    outer->Add(inner);
    screen.AddObject(outer);

    // Goes to the inner group only, so the sibling in the outer group must keep alpha 1. The
    // hidden leaf is changed too, since setting alpha does not look at visibility.
    inner->SetAlpha(0.0f);
    for (IFObject* o : {static_cast<IFObject*>(b), static_cast<IFObject*>(hidden)})
        EXPECT_EQ(o->GetAlpha(), 0);
    EXPECT_EQ(a->GetAlpha(), 1);
    screen.Render();
    EXPECT_EQ(a->renders, 1);
    EXPECT_EQ(b->renders, 1); // the inner group is drawn at alpha 0
    // The inner group leaves this one out for its cleared visible flag.
    EXPECT_EQ(hidden->renders, 0);

    outer->SetAlpha(0.0f);
    // The leaf b is two levels down and is reached through the inner group's own SetAlpha.
    for (IFObject* o : {static_cast<IFObject*>(a), static_cast<IFObject*>(inner), static_cast<IFObject*>(b)})
        EXPECT_EQ(o->GetAlpha(), 0);
    screen.Render();
    // Still 1 from the first Render, so nothing below the outer group was drawn this time.
    EXPECT_EQ(a->renders, 1); // the screen skips the group
    screen.Done();
}

// Enter restores visibility and position but not the size; groups pass it on without restoring
// their own.
TEST_F(IFObjectTest, EnterRestoresVisibilityAndPositionButNotSize) {
    IFGroup group;
    group.IFObject::Init("group", true, 5, 5, 10, 10);
    // The group on the stack deletes this child when the test ends.
    auto* image = new Leaf;
    image->IFObject::Init("image", true, 100, 50, 20, 10);
    group.Add(image);
    // Visibility, position and size are all changed first, so that Enter has something to restore
    // or to leave alone.
    image->mVisible = false;
    image->Translate(3, 4);
    image->Scale(2, 2);
    EXPECT_EQ(image->mX, 103);
    EXPECT_EQ(image->mW, 40);
    group.mVisible = false;
    group.Enter();
    EXPECT_TRUE(image->mVisible);
    EXPECT_EQ(image->mX, 100);
    EXPECT_EQ(image->mY, 50);
    // Still 20 x 2 = 40: the scaled width survives Enter.
    EXPECT_EQ(image->mW, 40);
    // The group's Enter only calls its children's, so its own flag stays as set.
    EXPECT_FALSE(group.mVisible);
}

TEST_F(IFObjectTest, NamesKeepThirtyOneCharactersAndFindObjectLooksIntoGroups) {
    IFGroup root;
    auto* group = new IFGroup;
    group->IFObject::Init("g", true, 0, 0, 0, 0);
    auto* deep = new Leaf;
    const std::string longName(40, 'n');
    // Of these 40 characters the object keeps 31, and its CRC is computed from those.
    deep->IFObject::Init(longName.c_str(), true, 0, 0, 0, 0);
    group->Add(deep);
    root.Add(group);
    EXPECT_EQ(std::string(deep->GetName()), std::string(31, 'n'));
    // The leaf lies inside a nested group, so finding it from the root proves the search descends.
    EXPECT_EQ(root.FindObject(std::string(31, 'n').c_str(), IFObject::kImage, true), deep);
    // The search hashes the full 40 characters it is given, which cannot match the CRC of the cut
    // name.
    EXPECT_EQ(root.FindObject(longName.c_str(), IFObject::kImage, true), nullptr);
    // A group can itself be the result, since it is tested before its children.
    EXPECT_EQ(root.FindObject("g", IFObject::kGroup, true), group);
}

} // namespace
