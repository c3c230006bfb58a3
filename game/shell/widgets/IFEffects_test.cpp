// Effects on interface objects: what they do to an object and when their end is reported.
#include <cmath>
#include <vector>

#include "engine/core/KedoTrig.h"
#include "game/shell/JIFScreen.h"
#include "game/shell/widgets/IFEffect.h"
#include "game/shell/widgets/IFImage.h"
#include "game/shell/widgets/IFText.h"
#include "game/shell/widgets/WidgetFixture_test.h"

#include <gtest/gtest.h>

namespace {

using widgettest::ListeningScreen;

int RecordCount(const IFObject& object) {
    int n = 0;
    for (const IFEffectRecord* r = object.GetEffects(); r; r = r->mNext) ++n;
    return n;
}

float Blink(float time) {
    return 0.2f * Kedo_cos(4.3982296f * time) + 0.8f;
}

// A fade out from 1.0 finishes once 0.5 s of steps have gone by, within a frame, and its listener
// hears of it on the update after.
TEST(IFEffectTest, FadeOutEndsAfterHalfASecondAndIsReportedOnTheNextUpdate) {
    ListeningScreen screen;
    IFText text;
    text.SetAlpha(1.0f);
    text.AddEffect(&EFFECT_Fadeout, &screen);
    const float step = 1.0f / 60.0f;
    int updates = 0;
    while (text.GetEffects()->mActive && updates < 100) {
        text.Update(step, 0);
        ++updates;
        EXPECT_TRUE(screen.ended.empty());
    }
    EXPECT_NEAR(float(updates) * step, 0.5f, step * 1.01f);
    EXPECT_EQ(text.GetAlpha(), 0.0f);
    text.Update(step, 0);
    ASSERT_EQ(screen.ended.size(), 1u);
    EXPECT_EQ(screen.ended[0].object, &text);
    EXPECT_EQ(screen.ended[0].effect, &EFFECT_Fadeout);
    EXPECT_EQ(text.GetEffects(), nullptr);
}

TEST(IFEffectTest, FadesStopAtTheirBoundsAndAnExactZeroTakesOneMoreStep) {
    struct Case {
        IFEffect* effect;
        float from, step;
        float alpha;
        bool goesOn;
    } cases[] = {
        {&EFFECT_Fadein, 0.0f, 0.25f, 0.5f, true}, {&EFFECT_Fadein, 0.75f, 0.25f, 1.0f, false},
        {&EFFECT_Fadein, 0.5f, 0.25f, 1.0f, true}, {&EFFECT_Fadeout, 0.5f, 0.25f, 0.0f, true},
        {&EFFECT_Fadeout, 0.0f, 0.0f, 0.0f, true}, {&EFFECT_Fadeout, 0.25f, 0.25f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " step " << c.step);
        IFText text;
        text.SetAlpha(c.from);
        EXPECT_EQ(c.effect->Update(&text, c.step, 0), c.goesOn);
        EXPECT_FLOAT_EQ(text.GetAlpha(), c.alpha);
    }
}

// The end of the list's first record is reported and ends that update's pass: the record after
// it is not run that frame. A record after another goes on to the rest.
TEST(IFEffectTest, ReportingTheFirstRecordEndsThePass) {
    ListeningScreen screen;
    IFText text;
    text.SetAlpha(0.0f);
    text.AddEffect(&EFFECT_Draw, &screen);
    text.AddEffect(&EFFECT_Fadein, nullptr);
    text.Update(0.25f, 0); // draw ends (alpha 1), fade in reaches 1 too and ends
    EXPECT_EQ(RecordCount(text), 2);
    text.SetAlpha(0.0f);
    text.Update(0.25f, 0); // draw's end reported; the fade's record is not run
    ASSERT_EQ(screen.ended.size(), 1u);
    EXPECT_EQ(screen.ended[0].effect, &EFFECT_Draw);
    EXPECT_EQ(RecordCount(text), 1);
    EXPECT_EQ(text.GetAlpha(), 0.0f);
    text.Update(0.25f, 0); // the fade's record is the first now; it ends silently (no listener)
    EXPECT_EQ(RecordCount(text), 0);
    EXPECT_EQ(screen.ended.size(), 1u);

    // A blink first and a draw behind it: the draw's end is reported in the same pass as the
    // blink runs.
    text.AddEffect(&EFFECT_Blink, nullptr);
    text.AddEffect(&EFFECT_Draw, &screen);
    text.Update(0.25f, 0);
    text.Update(0.25f, 0);
    EXPECT_EQ(screen.ended.size(), 2u);
    EXPECT_EQ(RecordCount(text), 1);
}

TEST(IFEffectTest, RemovingAnEffectFreesItsFirstRecordSilentlyAndKeepsTheValue) {
    ListeningScreen screen;
    IFText text;
    text.AddEffect(&EFFECT_Blink, &screen);
    text.AddEffect(&EFFECT_Blink, &screen);
    text.Update(0.1f, 0.5f);
    const float left = text.GetAlpha();
    EXPECT_FLOAT_EQ(left, Blink(0.5f));
    text.RemoveEffect(&EFFECT_Blink);
    EXPECT_EQ(RecordCount(text), 1);
    text.RemoveEffect(&EFFECT_Blink);
    text.RemoveEffect(&EFFECT_Blink);
    text.RemoveEffect(&EFFECT_Fadein);
    EXPECT_EQ(RecordCount(text), 0);
    EXPECT_EQ(text.GetAlpha(), left);
    EXPECT_TRUE(screen.ended.empty());
}

// Blinking swings between 0.6 and 1.0: an image's colour channels, any other object's alpha.
TEST(IFEffectTest, BlinkSwingsTheAlphaOrAnImagesColour) {
    const float times[] = {0.0f, 1.0f / 1.4f, 0.25f, 1.3f};
    for (float t : times) {
        SCOPED_TRACE(t);
        IFText text;
        EXPECT_TRUE(EFFECT_Blink.Update(&text, 0.0f, t));
        EXPECT_FLOAT_EQ(text.GetAlpha(), Blink(t));
        IFImage image;
        image.SetColor({0.1f, 0.2f, 0.3f, 0.4f});
        EFFECT_Blink.Update(&image, 0.0f, t);
        const KedoColorValue c = image.GetColor();
        EXPECT_FLOAT_EQ(c.r, Blink(t));
        EXPECT_FLOAT_EQ(c.b, Blink(t));
        EXPECT_FLOAT_EQ(c.a, 0.4f);
    }
    IFText text;
    EFFECT_Blink.Update(&text, 0.0f, 0.0f);
    EXPECT_NEAR(text.GetAlpha(), 1.0f, 1e-4f);
    EFFECT_Blink.Update(&text, 0.0f, 1.0f / 1.4f);
    EXPECT_NEAR(text.GetAlpha(), 0.6f, 1e-4f);
}

// The blink runs on the screen's time, which starts again at each entry.
TEST(IFEffectTest, BlinkStartsItsPhaseAgainWhenTheScreenIsEntered) {
    ListeningScreen screen;
    auto* text = new IFText;
    text->IFObject::Init("t", true, 0, 0, -1, -1);
    screen.AddObject(text);
    text->AddEffect(&EFFECT_Blink, nullptr);
    screen.Enter();
    for (int i = 0; i < 7; ++i) screen.Update(0.1f);
    EXPECT_NEAR(text->GetAlpha(), Blink(0.7f), 1e-5f);
    screen.Exit();
    screen.Enter();
    screen.Update(0.1f);
    EXPECT_FLOAT_EQ(text->GetAlpha(), Blink(0.1f));
    screen.Done();
}

TEST(IFEffectTest, ArrowPulsesSwellAndPushTowardsTheirDirection) {
    struct Case {
        IFEffect* effect;
        float dx, dy; // at the swell's top: half the swollen size
    } cases[] = {
        {&EFFECT_ArrowPulseU, 0, 0.5f * 22},
        {&EFFECT_ArrowPulseD, 0, -0.5f * 22},
        {&EFFECT_ArrowPulseL, -0.5f * 44, 0},
        {&EFFECT_ArrowPulseR, 0.5f * 44, 0},
    };
    for (const Case& c : cases) {
        IFImage arrow;
        arrow.IFObject::Init("arrow", true, 100, 200, 40, 20);
        EXPECT_TRUE(c.effect->Update(&arrow, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(arrow.mW, 44);
        EXPECT_FLOAT_EQ(arrow.mH, 22);
        EXPECT_FLOAT_EQ(arrow.mX, 100 + c.dx);
        EXPECT_FLOAT_EQ(arrow.mY, 200 + c.dy);
        // Half a swing on: at its smallest and at home.
        c.effect->Update(&arrow, 0.0f, 1.0f / 1.4f);
        EXPECT_NEAR(arrow.mW, 36, 1e-3f);
        EXPECT_NEAR(arrow.mX, 100, 1e-3f);
        EXPECT_NEAR(arrow.mY, 200, 1e-3f);
    }
}

} // namespace
