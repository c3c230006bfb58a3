// Text and image buttons, the meter and the glow box.
#include <string>

#include "game/shell/widgets/IFEffect.h"
#include "game/shell/widgets/IFImage.h"
#include "game/shell/widgets/JIFImageButton.h"
#include "game/shell/widgets/JIFTextButton.h"
#include "game/shell/widgets/RvIFGlowBox.h"
#include "game/shell/widgets/RvIFMeter.h"
#include "game/shell/widgets/WidgetFixture_test.h"

using namespace widgettest;

namespace {

constexpr KedoColorValue kWhite{1, 1, 1, 1};
constexpr KedoColorValue kBlue{0.5f, 0.75f, 1, 1};
constexpr KedoColorValue kGrey{0.5f, 0.5f, 0.5f, 1};

// The fixture puts the font and the label in place after the base set-up and before a test body
// runs, because each button's Init looks both up by name.
class ButtonTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        UseFont("button", 16);
        PutText("label", u"Go on");
    }
    // The base Init is called by its qualified name because the button's own Init hides it. It
    // gets a size of 0 by 0, which the second Init replaces with the label's measured size, so the
    // order matters. The four colours belong to states 0 to 3.
    void MakeButton(JIFTextButton& button, int align = 0) {
        button.IFObject::Init("button", true, 320, 200, 0, 0);
        button.Init("button", align, "label", kWhite, kWhite, kBlue, kGrey);
    }
};

TEST_F(ButtonTest, TextButtonTakesItsSizeFromTheLabelAndFont) {
    JIFTextButton button;
    MakeButton(button);
    EXPECT_EQ(button.mLength, 5);
    // "Go on" is four letters of 8 pixels and a space of 4, 36 in all.
    EXPECT_EQ(button.mW, 4 * 8 + 4);
    EXPECT_EQ(button.mH, 16);
    EXPECT_EQ(button.mInitW, button.mW);
    EXPECT_EQ(button.GetType(), 0x102);
    // A new label changes the width, not the initial width; an empty key empties the label.
    button.SetText(u"abc");
    EXPECT_EQ(button.mW, 24);
    EXPECT_EQ(button.mInitW, 36);
    // A narrow string picks the overload that takes a text key; the char16_t string above was the
    // label itself.
    button.SetText("");
    EXPECT_EQ(button.mLength, 0);
}

// The limit has to hold on both ways in: 40 characters through a text key at Init, then 50 handed
// straight to SetText.
TEST_F(ButtonTest, TextButtonLabelsAreCutToThirtyOneCharacters) {
    PutText("long", std::u16string(40, u'a'));
    JIFTextButton button;
    button.IFObject::Init("button", true, 0, 0, 0, 0);
    button.Init("button", 0, "long", kWhite, kWhite, kBlue, kGrey);
    EXPECT_EQ(button.mLength, JIFTextButton::kMaxChars);
    EXPECT_EQ(button.mW, 31 * 8);
    const std::u16string direct(50, u'b');
    button.SetText(direct.c_str());
    EXPECT_EQ(button.mLength, JIFTextButton::kMaxChars);
    // With 31 characters kept at indexes 0 to 30, index 31 must hold the terminator.
    EXPECT_EQ(button.mText[31], 0);

    // A font that does not exist: the label is kept, nothing is drawn.
    JIFTextButton lost;
    lost.IFObject::Init("lost", true, 0, 0, 0, 0);
    lost.Init("nosuchfont", 0, "label", kWhite, kWhite, kBlue, kGrey);
    EXPECT_EQ(lost.mLength, 5);
    lost.Render();
    lost.Scale(2, 2);
    // The first button is not rendered in this test, so a recorded draw could only come from the
    // one without a font.
    EXPECT_TRUE(camera.draws.empty());
}

// Highlighted, a text button's alpha blinks between 0.6 and 1.0; back in state 0 every colour's
// alpha is 1.0 again.
TEST_F(ButtonTest, HighlightedTextButtonBlinksAndNormalOneIsOpaque) {
    JIFTextButton button;
    MakeButton(button);
    button.SetState(JIFButton::kHighlighted);
    button.SetState(JIFButton::kHighlighted); // the blink is not doubled
    ASSERT_NE(button.GetEffects(), nullptr);
    EXPECT_EQ(button.GetEffects()->mNext, nullptr);
    float low = 1, high = 0;
    // The steps cover 0 to 1.67 s. A full swing at 1.4 pi radians a second takes about 1.43 s, so
    // both ends are met: the high at time 0 and the low near step 43.
    for (int i = 0; i <= 100; ++i) {
        button.Update(1.0f / 60.0f, float(i) / 60.0f);
        low = std::min(low, button.GetAlpha());
        high = std::max(high, button.GetAlpha());
        for (const KedoColorValue& c : button.mColors) EXPECT_EQ(c.a, button.GetAlpha());
    }
    EXPECT_NEAR(low, 0.6f, 0.01f);
    EXPECT_NEAR(high, 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(button.GetColor().r, 0.5f); // state 2's colour
    for (int state : {JIFButton::kNormal, JIFButton::kDisabled}) {
        button.SetState(JIFButton::kHighlighted);
        // 1/1.4 s is half a swing, where the cosine is -1 and the alpha 0.6. Without this update
        // the alpha could already be 1.0 and the check below would not show that SetState restores
        // it.
        button.Update(0.1f, 1.0f / 1.4f);
        button.SetState(state);
        EXPECT_EQ(button.GetEffects(), nullptr);
        for (const KedoColorValue& c : button.mColors) EXPECT_EQ(c.a, 1.0f);
    }
    // The loop ends on kDisabled, so this reads the disabled colour.
    EXPECT_FLOAT_EQ(button.GetColor().r, 0.5f); // grey, state 3's
}

TEST_F(ButtonTest, TextButtonAlignsByItsWidthAndDrawsItsShadowFirst) {
    struct Case {
        int align;
        // Align 0 starts the label at the anchor, 1 centres it (320 - 18 = 302) and 2 ends it
        // there (320 - 36 = 284).
        float left; // of the 36-pixel label anchored at x 320
    } cases[] = {{0, 320}, {1, 302}, {2, 284}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        // All cases draw to the same camera, so the earlier draws must go or the count of two
        // below would fail.
        camera.draws.clear();
        JIFTextButton button;
        MakeButton(button, c.align);
        // The disabled state does not blink, and its grey text differs from the black shadow in
        // the red channel, which tells the two draws apart.
        button.SetState(JIFButton::kDisabled);
        button.Render();
        const auto draws = TextDraws();
        ASSERT_EQ(draws.size(), 2u);
        // The shadow lies one pixel right and down. It has to come first so that the text covers
        // it.
        EXPECT_EQ(draws[0]->vertices[0].x, c.left + 1);
        EXPECT_EQ(draws[0]->vertices[0].y, 201);
        EXPECT_EQ(draws[0]->vertices[0].colour.r, 0);
        EXPECT_EQ(draws[1]->vertices[0].x, c.left);
        // 0.5 x 255 is 127.5, cut to 127.
        EXPECT_EQ(draws[1]->vertices[0].colour.r, 127); // grey
    }
}

// A meter of 3 of 10 dots centred on x 320: 123 wide, its first full dot at 258.5 and its fourth,
// the first empty one, at 295.4.
TEST_F(ButtonTest, MeterPlacesItsDotsFromItsCentre) {
    RvIFMeter meter;
    meter.IFObject::Init("meter", true, 320, 240, 0, 0);
    meter.Init(3, 10);
    // Ten dots at a pitch of 12.3 make 123. Half of that left of 320 gives 258.5, and three
    // pitches further on, 36.9, gives 295.4. The height of 12 centred on 240 starts at 234.
    EXPECT_FLOAT_EQ(meter.mW, 123);
    EXPECT_FLOAT_EQ(meter.mH, 12);
    meter.SetAlpha(0.5f);
    meter.Render();
    const auto quads = Quads2D();
    const auto surfaces = Surfaces2D();
    ASSERT_EQ(quads.size(), 10u);
    EXPECT_FLOAT_EQ(BoxOf(quads[0]).x, 258.5f);
    EXPECT_FLOAT_EQ(BoxOf(quads[0]).y, 234);
    EXPECT_FLOAT_EQ(BoxOf(quads[0]).w, 12);
    EXPECT_FLOAT_EQ(BoxOf(quads[3]).x, 295.4f);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(surfaces[size_t(i)], i < 3 ? meter.mFullDot : meter.mEmptyDot);
    // If both dots shared one texture, the loop above would pass whatever the meter's value was.
    EXPECT_NE(meter.mFullDot, meter.mEmptyDot);
    EXPECT_EQ(quads[0][0].colour.a, 127);
}

TEST_F(ButtonTest, ImageButtonShowsAndBlinksOnlyTheCurrentStatesImages) {
    JIFImageButton button;
    button.IFObject::Init("pic", true, 100, 100, 20, 20);
    EXPECT_TRUE(button.AddImage(0, "normal_8x8", kWhite, 0, 0, -1, -1));
    EXPECT_TRUE(button.AddImage(2, "lit_8x8", kBlue, 0, 0, -1, -1));
    EXPECT_TRUE(button.AddImage(2, "lit2_8x8", kBlue, 0, 0, -1, -1));
    // States run from 0 to 3, so an image for 4 or -1 is refused instead of being stored outside
    // the lists.
    EXPECT_FALSE(button.AddImage(4, "none", kWhite, 0, 0, -1, -1));
    EXPECT_FALSE(button.AddImage(-1, "none", kWhite, 0, 0, -1, -1));
    button.Render();
    EXPECT_EQ(Quads2D().size(), 1u);
    button.SetState(JIFButton::kHighlighted);
    for (IFImage* image : button.mImages[2]) EXPECT_NE(image->GetEffects(), nullptr);
    button.Update(0.1f, 1.0f / 1.4f);
    // Half a swing in, the blink gives 0.8 - 0.2 = 0.6. It overwrites the image's colour channels,
    // so the blue's own red of 0.5 is gone, while the button's alpha stays at 1.
    EXPECT_NEAR(button.mImages[2][1]->GetColor().r, 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(button.GetAlpha(), 1.0f);
    camera.draws.clear();
    button.Render();
    // Both images of state 2 are drawn and the one of state 0 is not.
    EXPECT_EQ(Quads2D().size(), 2u);
    button.SetState(JIFButton::kNormal);
    for (IFImage* image : button.mImages[2]) EXPECT_EQ(image->GetEffects(), nullptr);
    // The alpha must reach the images of the states not on show too, or a later change of state
    // would bring up an image with the old alpha.
    button.SetAlpha(0.25f);
    for (int state = 0; state < 4; ++state)
        for (IFImage* image : button.mImages[state]) EXPECT_EQ(image->GetAlpha(), 0.25f);
}

class GlowBoxTest : public WidgetTest {
protected:
    // The counter is static and outlives each test. Boxes local to a test body are destroyed
    // before this runs, so a count other than 0 means that an Init was not matched by a Done, and
    // it would carry over into the next test.
    void TearDown() override {
        EXPECT_EQ(RvIFGlowBox::mMatCounter, 0);
        WidgetTest::TearDown();
    }
};

// A band at 470 over a box from 400 to 480 is cut to 12 pixels (down to 480 + 2); one above the
// box's top keeps only its lower part.
TEST_F(GlowBoxTest, GlowBandIsCutToTheBox) {
    // The box spans 400 to 480 and the band, 16 high, may show from 398 to 482. At 470 it keeps
    // 482 - 470 = 12 rows, the source's first 0.75. At 390 it loses 8 rows at the top, so the
    // source starts at 0.5. At 483 it starts past the lower limit, and at 382 it ends exactly on
    // the upper one, so neither is drawn.
    struct Case {
        float scanPos;
        float y, h;    // of the band drawn; h 0: none
        float srcTopV; // of the band texture's source, in texture units
        float srcBottomV;
    } cases[] = {
        {470, 470, 12, 0, 0.75f}, {390, 398, 8, 0.5f, 1}, {420, 420, 16, 0, 1},
        {483, 0, 0, 0, 0},        {382, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanPos);
        camera.draws.clear();
        RvIFGlowBox box;
        box.Init("box", true, 320, 440, 100, 80, 0, true);
        // Set by hand after Init, so that the band's place does not depend on earlier updates.
        box.mScanPos = c.scanPos;
        box.Render();
        const auto quads = Quads2D();
        const auto surfaces = Surfaces2D();
        std::vector<RecordedQuad> bands;
        // The band is picked out from the background, scan lines and border by its texture.
        for (size_t i = 0; i < quads.size(); ++i)
            if (surfaces[i] == RvIFGlowBox::mScanlineSurfL) bands.push_back(quads[i]);
        if (c.h == 0) {
            EXPECT_TRUE(bands.empty());
            continue;
        }
        ASSERT_EQ(bands.size(), 1u);
        const Box band = BoxOf(bands[0]);
        // The band reaches 4 pixels past the box on both sides: 266 to 374 for a box from 270 to
        // 370.
        EXPECT_FLOAT_EQ(band.x, 320 - 50 - 4);
        EXPECT_FLOAT_EQ(band.w, 108);
        EXPECT_FLOAT_EQ(band.y, c.y);
        EXPECT_FLOAT_EQ(band.h, c.h);
        EXPECT_FLOAT_EQ(bands[0][0].v, c.srcTopV);
        EXPECT_FLOAT_EQ(bands[0][1].v, c.srcBottomV);
    }
}

TEST_F(GlowBoxTest, WithoutGlowOnlyTheBorderIsDrawn) {
    RvIFGlowBox box;
    box.Init("box", true, 320, 240, 100, 60, 2, false);
    auto* child = new IFImage;
    child->IFObject::Init("child", true, 320, 240, 10, 10);
    child->Init("child_8x8", kWhite, 0, 0, -1, -1);
    box.Add(child);
    box.Render();
    const auto quads = Quads2D();
    // Four edges and four corners. The child is not among them, since without glow the box leaves
    // its contents out.
    ASSERT_EQ(quads.size(), 8u);
    for (KedoSurface* s : Surfaces2D()) EXPECT_EQ(s, box.mBorder);
    // The top edge stretched between the corners, the top-left corner 12 pixels outside.
    EXPECT_FLOAT_EQ(BoxOf(quads[0]).x, 274);
    // The box's top left is 270, 210, so the 16-pixel corner starts at 258, 198 and ends at x 274.
    // The top edge fills the gap from there to 366, where the right corner begins, which makes it
    // 92 wide.
    EXPECT_FLOAT_EQ(BoxOf(quads[0]).y, 198);
    EXPECT_FLOAT_EQ(BoxOf(quads[0]).w, 92);
    EXPECT_FLOAT_EQ(BoxOf(quads[4]).x, 258);
    EXPECT_FLOAT_EQ(BoxOf(quads[4]).h, 16);
    // With glow: background, the child, scan lines, band or not, then the border.
    camera.draws.clear();
    box.mGlow = true;
    // Puts the band at 0 to 16, far above the box, so it is cut away and the count is fixed:
    // background, child, scan lines and eight border pieces make 11.
    box.mScanPos = 0;
    box.Render();
    const auto surfaces = Surfaces2D();
    ASSERT_EQ(surfaces.size(), 11u);
    EXPECT_EQ(surfaces[0], box.mBackground);
    EXPECT_EQ(surfaces[1], child->mTexture);
}

TEST_F(GlowBoxTest, BorderTextureFollowsTheStyle) {
    EXPECT_STREQ(RvIFGlowBoxBorder(0), "thick_border.tga");
    EXPECT_STREQ(RvIFGlowBoxBorder(1), "med_border.tga");
    EXPECT_STREQ(RvIFGlowBoxBorder(2), "thin_border.tga");
    EXPECT_STREQ(RvIFGlowBoxBorder(3), "fine_border.tga");
    // Styles above 3 share the fine border, so an out-of-range value still yields a texture name.
    EXPECT_STREQ(RvIFGlowBoxBorder(200), "fine_border.tga");
}

// The shared scan-line resources live while any box is initialised, whatever the order boxes are
// made and done in; a box done twice, or done and then destroyed, counts once.
TEST_F(GlowBoxTest, ScanLineResourcesLiveUntilTheLastBoxIsDone) {
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}};
    for (const auto& order : orders) {
        // Allocated on the heap so that the destructors run at the delete[] below, where their
        // effect on the counter can be checked.
        auto* boxes = new RvIFGlowBox[3];
        for (int i = 0; i < 3; ++i) boxes[i].Init("box", true, 100, 100, 50, 50, uint8_t(i), true);
        EXPECT_EQ(RvIFGlowBox::mMatCounter, 3);
        // A second Init on a live box must leave the count at 3, or its single Done could not
        // bring it back down.
        boxes[1].Init("again", true, 100, 100, 50, 50, 0, true);
        EXPECT_EQ(RvIFGlowBox::mMatCounter, 3);
        // Kept to show that the same surface survives, not one loaded again.
        KedoSurface* const shared = RvIFGlowBox::mScanlineSurfS;
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(RvIFGlowBox::mScanlineMat, nullptr);
        // Two of the three boxes go, each done twice, and the count may fall only from 3 to 2 to
        // 1. If the repeated Done counted, it would pass 0 during the second box and free the
        // resources while the third still needs them.
        for (int k = 0; k < 2; ++k) {
            boxes[order[k]].Done();
            boxes[order[k]].Done();
            EXPECT_EQ(RvIFGlowBox::mScanlineSurfS, shared);
            EXPECT_NE(RvIFGlowBox::mScanlineMat, nullptr);
        }
        boxes[order[2]].Done();
        EXPECT_EQ(RvIFGlowBox::mMatCounter, 0);
        EXPECT_EQ(RvIFGlowBox::mScanlineSurfS, nullptr);
        EXPECT_EQ(RvIFGlowBox::mScanlineMat, nullptr);
        EXPECT_EQ(RvIFGlowBox::mScanlineSurfL, nullptr);
        delete[] boxes;
        // The destructors come after Done here and must not take the count below 0.
        EXPECT_EQ(RvIFGlowBox::mMatCounter, 0);
    }
}

TEST_F(GlowBoxTest, BandSweepsDownAndStartsAgainAtTheTop) {
    RvIFGlowBox box;
    box.Init("box", true, 100, 100, 50, 50, 0, true);
    // Position and speed are set after Init, so the sums below do not depend on what it chose.
    box.mScanPos = 470;
    box.mScanSpeed = 48;
    box.Update(0.125f, 0);
    // 470 + 48 x 0.125 = 476. The box ends at 125, so the sweep runs on well past it.
    EXPECT_FLOAT_EQ(box.mScanPos, 476);
    box.Update(0.125f, 0);
    // The next step would reach 482, which is past the end of the sweep. The band restarts at
    // exactly 0 and does not carry the excess over.
    EXPECT_FLOAT_EQ(box.mScanPos, 0);
}

} // namespace
