/*
 * Checks category fades, deferred volumes and name lookup, then how sounds are built from script
 * text and drawn for playing. The fade tests drive UpdateCategory by hand, one call per engine
 * update, and read the volume after each step. The later tests pass a script and a list of samples
 * to Start, fetch sounds through SoundEngine::GetSound and release them at the end.
 */
#include "platform/sound/SoundCategory.h"

#include "platform/sound/SoundTestSupport_test.h"

using namespace soundtest;

namespace {

class SoundCategoryTest : public SoundTest {
protected:
    // Starts the engine first, because the new category needs a root to hang under. The returned
    // pointer is borrowed: it stays valid only as long as the root keeps its reference.
    SoundCategory* Make(const char* name = "sfx", float volume = 1.0f) {
        Start("category(\"non-vo\", 1.0, \"root\");\n");
        SoundCategory* c = new SoundCategory(name, volume, nullptr);
        c->Release(); // the root's reference keeps it
        return c;
    }
};

TEST_F(SoundCategoryTest, TemporaryVolumeFadesDownWithoutUndershootAndRestoresAtOnce) {
    SoundCategory* c = Make();
    c->SetTempVolume(15, 0.3f);
    int reached = -1;
    for (int i = 1; i <= 15; ++i) {
        c->UpdateCategory();
        EXPECT_GE(c->GetVolume(), 0.3f) << "update " << i;
        EXPECT_LE(c->GetVolume(), 1.0f) << "update " << i;
        // The exact comparison works because the end of a fade assigns the stored target itself
        // instead of a computed value close to it.
        if (reached < 0 && c->GetVolume() == 0.3f) reached = i;
    }
    EXPECT_GT(reached, 0);
    EXPECT_EQ(c->GetFadeLength(), 0);
    c->RestoreVolume(0);
    EXPECT_FLOAT_EQ(c->GetVolume(), 1.0f);
    EXPECT_FALSE(c->HasTempVolume());
}

TEST_F(SoundCategoryTest, FadeIsSmoothAndMonotonic) {
    SoundCategory* c = Make();
    c->SetTempVolume(20, 0.0f);
    float previous = c->GetVolume();
    // 25 updates for a fade of 20: a fade that has not crossed its target by then is set onto it
    // on update 21, and the remaining updates must leave the volume alone.
    for (int i = 0; i < 25; ++i) {
        c->UpdateCategory();
        EXPECT_LE(c->GetVolume(), previous);
        previous = c->GetVolume();
    }
    EXPECT_FLOAT_EQ(c->GetVolume(), 0.0f);
    c->RestoreVolume(20);
    previous = c->GetVolume();
    for (int i = 0; i < 25; ++i) {
        c->UpdateCategory();
        EXPECT_GE(c->GetVolume(), previous);
        previous = c->GetVolume();
    }
    EXPECT_FLOAT_EQ(c->GetVolume(), 1.0f);
}

TEST_F(SoundCategoryTest, ActualVolumeWaitsWhileTemporaryVolumeIsInForce) {
    SoundCategory* c = Make();
    c->SetTempVolume(0, 0.2f);
    // Replaces the saved 1.0 with 0.5 and leaves the audible 0.2 as it is; the new value is heard
    // only after RestoreVolume.
    c->SetActualVolume(0.5f);
    EXPECT_FLOAT_EQ(c->GetVolume(), 0.2f);
    c->SetTempVolume(0, 0.1f); // a second temporary volume keeps the first saved volume
    EXPECT_FLOAT_EQ(c->GetSavedVolume(), 0.5f);
    c->RestoreVolume(10);
    for (int i = 0; i < 12; ++i) c->UpdateCategory();
    EXPECT_FLOAT_EQ(c->GetVolume(), 0.5f);
}

TEST_F(SoundCategoryTest, ActualVolumeDuringAFadeRetargetsOverTheRemainingFrames) {
    SoundCategory* c = Make();
    // With no fade running this takes effect at once and also moves the target, which is the value
    // the next SetTempVolume saves.
    c->SetActualVolume(0.5f);
    EXPECT_FLOAT_EQ(c->GetVolume(), 0.5f);
    c->SetTempVolume(10, 0.0f);
    c->RestoreVolume(10); // fading back to 0.5 (from 0.5: no motion)
    for (int i = 0; i < 4; ++i) c->UpdateCategory();
    c->SetActualVolume(0.8f);
    // Four of the ten steps are used up, so the new fade to 0.8 gets the other six. The eight
    // updates below cover those and the closing one.
    EXPECT_EQ(c->GetFadeLength(), 6);
    for (int i = 0; i < 8; ++i) c->UpdateCategory();
    EXPECT_FLOAT_EQ(c->GetVolume(), 0.8f);
}

TEST_F(SoundCategoryTest, RestoreWithoutTemporaryVolumeDoesNothing) {
    SoundCategory* c = Make("sfx", 0.7f);
    // Nothing is saved, so both the immediate and the fading form must return before they touch
    // the volume or start a fade.
    c->RestoreVolume(0);
    c->RestoreVolume(5);
    EXPECT_FLOAT_EQ(c->GetVolume(), 0.7f);
    EXPECT_EQ(c->GetFadeLength(), 0);
}

TEST_F(SoundCategoryTest, FindChildAndFindParent) {
    SoundCategory* sfx = Make();
    SoundCategory* guns = new SoundCategory("guns", 1.0f, sfx);
    guns->Release();
    // Lookup ignores case, and a category finds itself before its children.
    EXPECT_EQ(sfx->FindChild("SFX"), sfx);
    EXPECT_EQ(sfx->FindChild("guns"), guns);
    // FindChild searches downward only; the parent is reached through FindParent.
    EXPECT_EQ(guns->FindChild("sfx"), nullptr);
    EXPECT_EQ(guns->FindParent("sfx"), sfx);
    EXPECT_EQ(guns->FindParent("root"), SoundCategory::sRoot);
    EXPECT_EQ(sfx->FindParent("guns"), nullptr);
}

TEST_F(SoundCategoryTest, WeightsAreCumulativeAndExactDrawPicksTheFirst) {
    Start("category(\"non-vo\", 1.0, \"root\");\n"
          "sound(\"pick\") { file(\"a\", 1); file(\"b\", 1); file(\"c\", 2); }\n",
          {{"a", 1.0f}, {"b", 1.0f}, {"c", 1.0f}});
    Sound* s = SoundEngine::GetSound("pick", false, false);
    ASSERT_NE(s, nullptr);
    const float* w = s->GetDesc()->GetWeights();
    // The weights 1, 1 and 2 add up to 4, which gives running sums of 0.25, 0.5 and 1.0.
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    EXPECT_EQ(w[2], 1.0f);
    struct Case {
        double r;
        int chosen;
    } cases[] = {{0.0, 0}, {0.25, 0}, {0.2500001, 1}, {0.5, 1}, {0.75, 2}, {0.99999, 2}};
    // A draw picks the first entry whose running sum is not below it: 0.25 still picks entry 0,
    // while 0.2500001 moves on to entry 1.
    for (const Case& c : cases) {
        NextRandIs(c.r);
        s->PlayInit();
        EXPECT_EQ(s->GetChosenIndex(), c.chosen) << c.r;
    }
    s->Release();
}

TEST_F(SoundCategoryTest, DrawnVolumeIsClampedButPitchIsNot) {
    Start("category(\"non-vo\", 1.0, \"root\");\n"
          "sound(\"fixed\") { file(\"a\"); volume(0.6); pitch(0.5); }\n"
          "sound(\"wide\") { file(\"a\"); volume(0.9, 2.0); pitch(0.0, 3.0); }\n",
          {{"a", 1.0f}});
    Sound* fixed = SoundEngine::GetSound("fixed", false, false);
    Sound* wide = SoundEngine::GetSound("wide", false, false);
    ASSERT_TRUE(fixed && wide);
    // A fixed seed makes the 200 draws the same on each run, so the two flags below cannot fail by
    // chance.
    KedoSeed(1234);
    bool pitchOutside = false;
    bool hitBounds = false;
    for (int i = 0; i < 200; ++i) {
        fixed->PlayInit();
        // A single script argument means no spread, so each draw must return exactly the scripted
        // value.
        EXPECT_EQ(fixed->GetVolume(), 0.6f);
        EXPECT_EQ(fixed->GetPitch(), 0.5f);
        wide->PlayInit();
        EXPECT_GE(wide->GetVolume(), 0.0f);
        EXPECT_LE(wide->GetVolume(), 1.0f);
        // Landing exactly on 0 or 1 shows that the clamp was at work, not just that the draws
        // happened to stay in range.
        hitBounds |= wide->GetVolume() == 0.0f || wide->GetVolume() == 1.0f;
        pitchOutside |= wide->GetPitch() > 1.0f || wide->GetPitch() < -1.0f;
    }
    EXPECT_TRUE(hitBounds);
    EXPECT_TRUE(pitchOutside);
    fixed->Release();
    wide->Release();
}

TEST_F(SoundCategoryTest, ScriptKeysOfASoundBody) {
    Start("category(\"non-vo\", 1.0, \"root\");\n"
          "category(\"fx\", 1.0, \"root\");\n"
          "sound(\"full\") { file(\"a\"); range(30); maxrange(); priority(2.5); looping(1);"
          " category(\"fx\"); pitch(-1, 0.25); }\n"
          "sound(\"alias\") { minrange(12); }\n",
          {{"a", 1.0f}});
    const SoundDesc* d = engine->FindDesc(CalcLowerCRC("full", 0));
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->range, 30.0f);
    EXPECT_FLOAT_EQ(d->rollOff, 3000.0f);
    EXPECT_FLOAT_EQ(d->priority, 2.5f);
    EXPECT_TRUE(d->flag);
    EXPECT_STREQ(d->GetCategoryName(), "fx");
    EXPECT_FLOAT_EQ(d->pitch, -1.0f);
    EXPECT_FLOAT_EQ(d->pitchSpread, 0.25f);
    const SoundDesc* alias = engine->FindDesc(CalcLowerCRC("alias", 0));
    ASSERT_NE(alias, nullptr);
    // minrange writes the same field as range does in the first sound.
    EXPECT_FLOAT_EQ(alias->range, 12.0f);
    EXPECT_EQ(alias->GetSampleCount(), 0);
    // A description without samples gives a valid sound with nothing to play.
    Sound* empty = SoundEngine::GetSound("alias", false, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetChosenSample(), nullptr);
    empty->PlayInit();
    empty->Release();
}

TEST_F(SoundCategoryTest, MissingSampleMakesTheSoundInvalid) {
    Start("category(\"non-vo\", 1.0, \"root\");\n"
          "sound(\"half\") { file(\"a\"); file(\"missing\"); }\n",
          {{"a", 1.0f}});
    EXPECT_EQ(SoundEngine::GetSound("half", false, true), nullptr);
    // Asking for caching must not help a sound with one missing file, and the rejected sound must
    // not stay in its category's list.
    EXPECT_EQ(SoundCategory::Find("non-vo")->GetSoundCount(), 0);
}

} // namespace
