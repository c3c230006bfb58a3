// Weapon animations: which effectors a record animates, how its time runs and ends, and how it
// samples tracks that are short, stacked or switched off.
#include "game/weapons/WeaponAnimation.h"

#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/SkeletonBuilder_test.h"

#include <gtest/gtest.h>

namespace {

using skeltest::Node;

// A gun with a barrel and a tube under it, and a wheel beside it; the skeleton drives them in the
// order barrel, wheel, tube.
class WeaponAnimationTest : public testing::Test {
protected:
    void SetUp() override {
        mRoot = Node("root");
        mGun = Node("gun", mRoot);
        mBarrel = Node("barrel", mGun);
        mTube = Node("tube", mGun);
        mWheel = Node("wheel", mRoot);
        mSkeleton = skeltest::Load(skeltest::File("SKEL", {{"barrel"}, {"wheel"}, {"tube"}}));
        mSkeleton->AttachObject(mRoot);
        // Each track slides its effector from x = 0 at frame 0 to x = 1 at frame 10.
        mAnimation = new (false) KedoAnimation("fire");
        mAnimation->SetCount(3);
        mAnimation->SetFrameCount(10);
        mAnimation->SetRate(20.0f);
        for (int i = 0; i < 3; ++i) {
            KedoKeyFrameSet& set = (*mAnimation)[i];
            set.rotationKeys.SetCount(2);
            set.rotationKeys[1].frame = 10;
            set.positionKeys.SetCount(2);
            set.positionKeys[1].frame = 10;
            set.positionKeys[1].x = 32767;
        }
    }
    void TearDown() override {
        mAnimation->Release();
        mSkeleton->Release();
        mRoot->Release();
    }
    WeaponAnimation Record(KedoObject* node, float scale = 1.0f) {
        return WeaponAnimation(mSkeleton, &mSkeleton->GetPrimaryChannel(), mAnimation, node, scale);
    }

    KedoObject* mRoot = nullptr;
    KedoObject* mGun = nullptr;
    KedoObject* mBarrel = nullptr;
    KedoObject* mTube = nullptr;
    KedoObject* mWheel = nullptr;
    KedoSkeleton* mSkeleton = nullptr;
    KedoAnimation* mAnimation = nullptr;
};

} // namespace

TEST_F(WeaponAnimationTest, AnimatesTheFirstRunOfEffectorsUnderItsNode) {
    struct Case {
        KedoObject* node;
        int first, count;
    } cases[] = {
        {mGun, 0, 1}, // the tube stands apart from the barrel
        {mTube, 2, 1},
        {mRoot, 0, 3},
        {mWheel, 1, 1},
    };
    for (const Case& c : cases) {
        WeaponAnimation record = Record(c.node);
        EXPECT_EQ(record.GetFirstEffector(), c.first);
        EXPECT_EQ(record.GetEffectorCount(), c.count);
    }
    // A node with no effector below it: nothing to animate, one past the last.
    KedoObject* lone = Node("lone", mRoot);
    WeaponAnimation none = Record(lone);
    EXPECT_EQ(none.GetEffectorCount(), 0);
    EXPECT_EQ(none.GetFirstEffector(), 3);
    none.Start();
    none.Update(0.1f);
}

TEST_F(WeaponAnimationTest, ARecordRestsAtItsEndUntilAShotStartsIt) {
    WeaponAnimation record = Record(mGun, 2.0f);
    EXPECT_EQ(record.GetTime(), 10.0f * WeaponAnimation::kEndFraction);
    EXPECT_EQ(record.GetPlaysLeft(), 0);
    record.Update(0.1f);
    EXPECT_EQ(mBarrel->GetPosition().x, 0.0f); // idle: nothing is sampled

    record.Start();
    record.Update(0.25f); // 5 frames at 20 a second
    EXPECT_EQ(record.GetTime(), 5.0f);
    EXPECT_NEAR(mBarrel->GetPosition().x, 1.0f, 1e-4f); // halfway, at twice the scale

    // Paused, it keeps its frame and its play.
    record.SetPaused(true);
    record.Update(1.0f);
    EXPECT_EQ(record.GetTime(), 5.0f);
    EXPECT_EQ(record.GetPlaysLeft(), 1);

    // A step past the end stops just short of the last frame.
    record.SetPaused(false);
    record.Update(10.0f);
    EXPECT_EQ(record.GetTime(), 10.0f * WeaponAnimation::kEndFraction);
    EXPECT_EQ(record.GetPlaysLeft(), 0);
    EXPECT_NEAR(mBarrel->GetPosition().x, 2.0f, 1e-3f);
}

TEST_F(WeaponAnimationTest, ShortStackedAndSwitchedOffTracks) {
    struct Case {
        const char* what;
        int keys;     // position keys of the barrel's track
        int secondAt; // frame of its second key
        float weight;
        float expected; // x of the barrel at frame 5
    } cases[] = {
        {"one key", 1, 0, 1.0f, 0.0f},
        {"two keys on one frame: the later", 2, 0, 1.0f, 1.0f},
        {"weight 0: untouched", 2, 10, 0.0f, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KedoKeyFrameSet& set = (*mAnimation)[0];
        set.positionKeys.SetCount(c.keys);
        set.positionKeys[0].x = 0;
        if (c.keys > 1) {
            set.positionKeys[1].frame = int16_t(c.secondAt);
            set.positionKeys[1].x = 32767;
        }
        set.weight = c.weight;
        mBarrel->SetPosition({-3.0f, 0.0f, 0.0f});
        WeaponAnimation record = Record(mGun);
        record.Start();
        record.Update(0.25f);
        EXPECT_NEAR(mBarrel->GetPosition().x, c.expected, 1e-4f);
    }
}
