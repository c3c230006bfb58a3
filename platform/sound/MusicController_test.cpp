/*
 * Checks the fade-out of the base music player by stepping the engine: the category falls towards
 * 0, the player is stopped once, and the category's volume comes back. The test player counts its
 * stops.
 */
#include "platform/sound/MusicController.h"

#include "platform/sound/SoundTestSupport_test.h"

using namespace soundtest;

namespace {

class MusicControllerTest : public SoundTest {};

TEST_F(MusicControllerTest, FadeOut30StopsTheMusicAfterTheFadeAndRestoresTheCategory) {
    Start("category(\"music\", 0.8, \"root\");\n");
    SoundCategory* music = SoundCategory::Find("music");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsTypeID(SoundCategoryMusic::rtti));
    EXPECT_FLOAT_EQ(engine->music.GetVolume(), 0.8f);
    engine->music.FadeOut(30);
    EXPECT_TRUE(engine->music.IsFadingOut());
    // Stays 0 when the stop does not come within 40 steps, which the lower bound of 2 below also
    // catches.
    int stoppedAt = 0;
    float previous = 0.8f;
    for (int i = 1; i <= 40 && !stoppedAt; ++i) {
        Step();
        if (engine->music.stops > 0) {
            stoppedAt = i;
            break;
        }
        // The category's fade reaches the player frame by frame.
        EXPECT_LE(engine->music.GetVolume(), previous);
        previous = engine->music.GetVolume();
    }
    // The fade ends within its 30 updates; the stop follows on the update after.
    EXPECT_GE(stoppedAt, 2);
    EXPECT_LE(stoppedAt, 31);
    EXPECT_EQ(engine->music.stops, 1);
    EXPECT_FALSE(engine->music.IsFadingOut());
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.8f);
    EXPECT_FLOAT_EQ(engine->music.GetVolume(), 0.8f);
    EXPECT_FALSE(music->HasTempVolume());
}

TEST_F(MusicControllerTest, FadeOutWithoutMusicCategoryStopsOnTheNextUpdate) {
    Start("");
    // With no category there is no fade to wait for, so the 30 frames have no effect.
    engine->music.FadeOut(30);
    Step();
    EXPECT_EQ(engine->music.stops, 1);
}

} // namespace
