#include "platform/input/InputLogical.h"

#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace {

constexpr int kStick = 4;      // a device axis
constexpr int kOtherStick = 5; // another
constexpr int kMinus = 270;    // device buttons
constexpr int kPlus = 271;
constexpr int kFire = 272;

class InputLogicalTest : public testing::Test {
protected:
    void SetUp() override {
        InputLogical::Init(3, 3);
        InputLogical::Erase();
        InputLogical::SetAxisName(1, "steer_1");
        InputLogical::SetAxisMask(1, 1);
        InputLogical::SetAxisTarget(1, &target);
        InputLogical::SetButtonName(1, "fire_primary_1");
        InputLogical::SetButtonMask(1, 1);
        InputLogical::SetButtonTarget(1, &pressed);
    }
    void TearDown() override { InputLogical::Done(); }
    void Update(int mode = 0) { InputLogical::Update(0.0f, mode, axes, buttons); }
    float axes[Input::kAxisCount] = {};
    bool buttons[Input::kButtonCount] = {};
    float target = 0.0f;
    bool pressed = false;
};

TEST_F(InputLogicalTest, AxisSourceValueFromButtonsNegateAndScale) {
    struct Case {
        bool minus, plus;
        float stick;
        bool negate;
        float scale;
        float expect;
    };
    const Case cases[] = {
        {true, true, 0.8f, false, 1.0f, 0.0f},   // both buttons held: 0
        {true, false, 0.8f, false, 1.0f, -1.0f}, // minus wins over the stick
        {false, true, -0.8f, false, 1.0f, 1.0f},
        {false, false, 0.5f, true, 2.0f, -1.0f}, // negated, scaled, clamped
        {false, false, 0.25f, false, 2.0f, 0.5f},
        {false, false, -0.75f, false, 0.5f, -0.375f},
    };
    for (const Case& c : cases) {
        InputLogical::Erase();
        InputLogical::SetAxisSource(1, 0, kStick);
        InputLogical::SetAxisMinus(1, 0, kMinus);
        InputLogical::SetAxisPlus(1, 0, kPlus);
        InputLogical::SetAxisNegate(1, 0, c.negate);
        InputLogical::SetAxisScale(1, c.scale);
        // A value of the stick first, so that the case's value is a change.
        buttons[kMinus] = buttons[kPlus] = false;
        axes[kStick] = 0.3f;
        Update();
        buttons[kMinus] = c.minus;
        buttons[kPlus] = c.plus;
        axes[kStick] = c.stick;
        target = 99.0f;
        Update();
        EXPECT_FLOAT_EQ(target, c.expect) << c.minus << c.plus << " " << c.stick;
    }
}

TEST_F(InputLogicalTest, AxisTargetWrittenOnlyWhenASourceChanges) {
    InputLogical::SetAxisSource(1, 0, kStick);
    InputLogical::SetAxisNegate(1, 0, false);
    axes[kStick] = 0.7f;
    Update();
    EXPECT_FLOAT_EQ(target, 0.7f);
    target = 0.1f; // someone else writes the variable
    Update();
    EXPECT_FLOAT_EQ(target, 0.1f); // the stick held still does not overwrite it
    axes[kStick] = 0.6f;
    Update();
    EXPECT_FLOAT_EQ(target, 0.6f);
    // Both slots change in one frame: slot 1 wins; then a constant slot does not overwrite the
    // other's change.
    InputLogical::SetAxisSource(1, 1, kOtherStick);
    InputLogical::SetAxisNegate(1, 1, false);
    axes[kStick] = 0.2f;
    axes[kOtherStick] = -0.3f;
    Update();
    EXPECT_FLOAT_EQ(target, -0.3f);
    axes[kStick] = 0.4f;
    Update();
    EXPECT_FLOAT_EQ(target, 0.4f);
    // Clear forgets the last values: the next update writes again.
    target = 0.0f;
    InputLogical::Clear();
    Update();
    EXPECT_FLOAT_EQ(target, -0.3f);
}

TEST_F(InputLogicalTest, ErasedSourceContributesNothingUntilNegateIsSet) {
    InputLogical::SetAxisSource(1, 0, kStick);
    axes[kStick] = 0.9f;
    target = 0.5f;
    Update();
    EXPECT_FLOAT_EQ(target, 0.5f); // 0 x 0.9 equals the last value 0: nothing written
    EXPECT_FALSE(InputLogical::GetAxisNegate(1, 0));
    EXPECT_FLOAT_EQ(InputLogical::GetAxisScale(1), 1.0f);
    InputLogical::SetAxisNegate(1, 0, true);
    EXPECT_TRUE(InputLogical::GetAxisNegate(1, 0));
    Update();
    EXPECT_FLOAT_EQ(target, -0.9f);
}

TEST_F(InputLogicalTest, ButtonsDebounceAndNegate) {
    InputLogical::SetButtonSource(1, 0, kFire);
    // Without debounce: true every frame it is held.
    buttons[kFire] = true;
    for (int frame = 0; frame < 3; ++frame) {
        pressed = false;
        Update();
        EXPECT_TRUE(pressed) << frame;
    }
    // With debounce: true once per press.
    InputLogical::SetButtonDebounce(1, true);
    InputLogical::Clear();
    const bool expect[] = {true, false, false};
    for (bool e : expect) {
        Update();
        EXPECT_EQ(pressed, e);
    }
    buttons[kFire] = false;
    Update();
    buttons[kFire] = true;
    Update();
    EXPECT_TRUE(pressed);
    // A negated source reads pressed while the device button is up; either slot presses.
    InputLogical::SetButtonDebounce(1, false);
    InputLogical::SetButtonNegate(1, 1, true);
    InputLogical::SetButtonSource(1, 1, kMinus);
    buttons[kFire] = false;
    buttons[kMinus] = false;
    Update();
    EXPECT_TRUE(pressed);
    buttons[kMinus] = true;
    Update();
    EXPECT_FALSE(pressed);
}

TEST_F(InputLogicalTest, RecordsOutsideTheModeKeepTheirTargets) {
    InputLogical::SetAxisSource(1, 0, kStick);
    InputLogical::SetAxisNegate(1, 0, false);
    InputLogical::SetButtonSource(1, 0, kFire);
    axes[kStick] = 0.5f;
    buttons[kFire] = true;
    Update(1); // mask 1 = mode 0 only
    EXPECT_FLOAT_EQ(target, 0.0f);
    EXPECT_FALSE(pressed);
    Update(40); // no such mode
    EXPECT_FALSE(pressed);
    Update(0);
    EXPECT_FLOAT_EQ(target, 0.5f);
    EXPECT_TRUE(pressed);
}

TEST_F(InputLogicalTest, NamesIndicesAndOutOfRangeArguments) {
    EXPECT_EQ(InputLogical::GetAxisIndex("STEER_1"), 1);
    EXPECT_EQ(InputLogical::GetButtonIndex("Fire_Primary_1"), 1);
    EXPECT_EQ(InputLogical::GetAxisIndex("nothing"), 0);
    EXPECT_STREQ(InputLogical::GetAxisName(1), "steer_1");
    // Entry 0 is never found, even by its own name.
    InputLogical::SetAxisName(0, "zero");
    EXPECT_EQ(InputLogical::GetAxisIndex("zero"), 0);
    // Bad entries and slots are ignored; device indices past the arrays read as unbound.
    InputLogical::SetAxisSource(5, 0, kStick);
    InputLogical::SetAxisSource(1, 2, kStick);
    EXPECT_EQ(InputLogical::GetAxisSource(1, 2), 0);
    EXPECT_EQ(InputLogical::GetButtonSource(-1, 0), 0);
    InputLogical::SetAxisSource(1, 0, 5000);
    InputLogical::SetAxisNegate(1, 0, false);
    InputLogical::SetButtonSource(1, 0, -7);
    target = 0.25f;
    Update();
    EXPECT_FLOAT_EQ(target, 0.25f);
    EXPECT_FALSE(pressed);
}

} // namespace
