#include "game/app/loop/InputMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoFile.h"
#include "host/dvd/UserFolder.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "platform/input/InputLogical.h"
#include "platform/rules/TRCManager.h"

namespace {

using host::pad::Status;

std::string ReadSource(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game's input map on a disc holding the demo disc's input files.
class InputMapTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        host::pad::ResetForTests();
        Put("Data/Input/inputnames.cfg", ReadSource("data/demo/Data/Input/inputnames.cfg"));
        Put("Data/Input/input_pad.cfg", ReadSource("data/demo/Data/Input/input_pad.cfg"));
    }
    void TearDown() override {
        if (mStarted) {
            LastInputs();
            VarSys::Done();
            Input::Done();
        }
        host::dvd::SetUserFolder("");
        host::pad::ResetForTests();
        DiscTest::TearDown();
    }
    void Start() {
        Remount();
        Input::Init(0, 0, 640, 480);
        Input::ShowCursor(false); // play controls
        VarSys::Init();
        testing::internal::CaptureStderr();
        FirstInputs();
        mMessages = testing::internal::GetCapturedStderr();
        mStarted = true;
    }
    void Remount() {
        Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", true);
    }
    // One frame: the pads read, then the map.
    void Frame(const Status& pad0 = Status()) {
        host::pad::InjectStatus(0, pad0);
        NextInputs(1.0f / 30);
    }
    static void Run(const char* path) {
        VarSys::VarItem* item = VarSys::FindVarItem(path);
        ASSERT_NE(item, nullptr) << path;
        item->TriggerCallBack();
    }
    static void SetString(const char* path, const char* value) {
        auto* item = KedoCast<VarSys::VarItemString>(VarSys::FindVarItem(path));
        ASSERT_NE(item, nullptr) << path;
        item->SetString(value);
    }
    static std::string GetString(const char* path) {
        auto* item = KedoCast<VarSys::VarItemString>(VarSys::FindVarItem(path));
        return item ? std::string(*item->GetString()) : "<missing>";
    }
    void LoadFile(const std::string& name, const std::string& text) {
        Put(name, text);
        Remount();
        SetString("inputbind.file", name.c_str());
        Run("inputbind.load");
    }
    static int Axis(const char* name) { return InputLogical::GetAxisIndex(name); }
    static int Button(const char* name) { return InputLogical::GetButtonIndex(name); }

    bool mStarted = false;
    std::string mMessages;
};

TEST(InputMapNames, KeywordsAreMatchedByTheirNameCrc) {
    struct Case {
        const char* name;
        uint32_t crc;
    };
    const Case cases[] = {
        {"BindAnalog", 0xB1C4CB4A},      {"BindDiscrete", 0xDB55F5CF},
        {"ScaleAnalog", 0x7079F243},     {"Exec", 0xAAD665AB},
        {"KeyName", 0x48A8534B},         {"MouseAxisName", 0x48881917},
        {"MouseButtonName", 0xFF37DA0F}, {"StickAxisName", 0x892B40C4},
        {"StickButtonName", 0x4B5BDFD0}, {"inputbind.load", 0x2EC54500},
        {"inputbind.save", 0x15F07936},
    };
    for (const Case& c : cases) EXPECT_EQ(CalcLowerCRC(c.name, 0), c.crc) << c.name;
}

TEST_F(InputMapTest, DemoBindingsCarryPadsIntoTheControls) {
    Start();
    EXPECT_EQ(mMessages, "");
    EXPECT_EQ(InputLogical::GetAxisSource(Axis("steer_1"), 0), Input::PadAxisIndex(0, Input::kStickX));
    EXPECT_TRUE(InputLogical::GetAxisNegate(Axis("throttle_1"), 0));
    EXPECT_EQ(InputLogical::GetButtonSource(Button("fire_primary_4"), 0),
              Input::PadButtonIndex(3, Input::kButtonR));
    EXPECT_EQ(GetString("inputbind.steer_1.value1"), "Pad1_StickX");
    EXPECT_EQ(GetString("inputbind.throttle_1.sign1"), "-");
    EXPECT_EQ(GetString("inputbind.fire_primary_1.value1"), "Pad1_R");

    Status s;
    s.stickX = host::pad::kStickDeadZone + host::pad::kStickRange;  // full right
    s.stickY = static_cast<int8_t>(host::pad::kStickDeadZone + 20); // half up
    s.button = host::pad::kTriggerR;
    Frame(s);
    EXPECT_FLOAT_EQ(user_controls[0].steer, 1.0f);
    EXPECT_FLOAT_EQ(user_controls[0].throttle, 0.5f); // up reads negative; the binding negates it
    EXPECT_TRUE(user_controls[0].fire_primary);
    EXPECT_FALSE(user_controls[1].fire_primary);
    // Squad orders fire once per press.
    s.button = host::pad::kButtonUp;
    Frame(s);
    EXPECT_TRUE(user_controls[0].squad_attack);
    Frame(s);
    EXPECT_FALSE(user_controls[0].squad_attack);
}

// The shell reads each pad's 32 button slots from entry 266 + 32 * pad of the frame's discrete
// table and its stick from entries 8 * pad + 4 and 5 of the analog one: on every pad, A is Accept
// (slot 268), B Back (269), START Start (277), the D-pad's Up, Right, Down and Left the direction
// slots 278 to 281, and the main stick leans the same directions.
TEST_F(InputMapTest, ShellSlotsReadEveryPadsButtonsAndStick) {
    Start();
    struct Case {
        const char* what;
        uint16_t button;
        int slot;
    };
    const Case cases[] = {
        {"A", host::pad::kButtonA, 268},         {"B", host::pad::kButtonB, 269},
        {"START", host::pad::kButtonStart, 277}, {"Up", host::pad::kButtonUp, 278},
        {"Right", host::pad::kButtonRight, 279}, {"Down", host::pad::kButtonDown, 280},
        {"Left", host::pad::kButtonLeft, 281},
    };
    for (int pad = 0; pad < 4; ++pad) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "pad " << pad << " " << c.what);
            Status s;
            s.button = c.button;
            host::pad::InjectStatus(pad, s);
            NextInputs(1.0f / 30);
            for (int slot = 266; slot < 298; ++slot)
                EXPECT_EQ(discrete_value[slot + 32 * pad], slot == c.slot) << slot;
            // A release reads as held for the frame that sees it, then as up.
            host::pad::InjectStatus(pad, Status());
            NextInputs(1.0f / 30);
            NextInputs(1.0f / 30);
        }
        SCOPED_TRACE(testing::Message() << "pad " << pad << " stick");
        Status s;
        s.stickX = static_cast<int8_t>(-(host::pad::kStickDeadZone + host::pad::kStickRange)); // full left
        s.stickY = static_cast<int8_t>(host::pad::kStickDeadZone + host::pad::kStickRange);    // full up
        host::pad::InjectStatus(pad, s);
        NextInputs(1.0f / 30);
        EXPECT_LT(analog_value[8 * pad + 4], -0.4f);
        EXPECT_LT(analog_value[8 * pad + 5], -0.4f); // up reads negative
        host::pad::InjectStatus(pad, Status());
        NextInputs(1.0f / 30);
    }
}

TEST_F(InputMapTest, AnalogBindingsFillTwoSlotsThenDrop) {
    Start();
    LoadFile("three.cfg", "BindAnalog(\"steer_1\", \"!Pad1_CStickX\");\n"
                          "BindAnalog(\"STEER_1\", \"Pad2_StickX\");\n"
                          "BindAnalog(\"steer_1\", \"Pad3_StickX\");\n"
                          "BindAnalog(\"no_such_axis\", \"Pad3_StickX\");\n"
                          "BindAnalog(\"pitch_1\", \"no_such_device\");\n"
                          "BindDiscrete(\"zoom_1\", \"no_such_button\");\n");
    const int steer = Axis("steer_1");
    EXPECT_EQ(InputLogical::GetAxisSource(steer, 0), Input::PadAxisIndex(0, Input::kSubstickX));
    EXPECT_TRUE(InputLogical::GetAxisNegate(steer, 0));
    EXPECT_EQ(InputLogical::GetAxisSource(steer, 1), Input::PadAxisIndex(1, Input::kStickX));
    EXPECT_FALSE(InputLogical::GetAxisNegate(steer, 1));
    // A device axis nobody named binds the unbound axis; a device button nobody named binds nothing.
    EXPECT_EQ(InputLogical::GetAxisSource(Axis("pitch_1"), 0), 0);
    EXPECT_EQ(InputLogical::GetButtonSource(Button("zoom_1"), 0), 0);
    // Loading erased the demo bindings first.
    EXPECT_EQ(InputLogical::GetAxisSource(Axis("throttle_1"), 0), 0);
    EXPECT_EQ(GetString("inputbind.steer_1.value2"), "Pad2_StickX");
    EXPECT_EQ(GetString("inputbind.throttle_1.value1"), "");
}

TEST_F(InputMapTest, ConsoleBindOfAButtonReplacesItsBindings) {
    Start();
    const int fire = Button("fire_primary_1");
    ASSERT_EQ(InputLogical::GetButtonSource(fire, 0), Input::PadButtonIndex(0, Input::kButtonR));
    Run("inputbind.fire_primary_1.bind");
    Status s;
    Frame(s);
    s.button = host::pad::kButtonB;
    Frame(s);
    EXPECT_EQ(InputLogical::GetButtonSource(fire, 0), Input::PadButtonIndex(0, Input::kButtonB));
    EXPECT_EQ(InputLogical::GetButtonSource(fire, 1), 0);
    EXPECT_EQ(GetString("inputbind.fire_primary_1.value1"), "Pad1_B");
    EXPECT_FALSE(user_controls[0].fire_primary); // the binding press is taken
    // Clear empties both slots.
    Run("inputbind.fire_primary_1.clear");
    EXPECT_EQ(InputLogical::GetButtonSource(fire, 0), 0);
    EXPECT_EQ(GetString("inputbind.fire_primary_1.value1"), "");
}

TEST_F(InputMapTest, ConsoleBindOfAnAxisTakesTheFirstMovingAxis) {
    Start();
    Run("inputbind.pitch_2.clear");
    Run("inputbind.pitch_2.bind");
    Frame(); // idle: nothing moves
    EXPECT_EQ(InputLogical::GetAxisSource(Axis("pitch_2"), 0), 0);
    Status s;
    s.substickY = -(host::pad::kSubstickDeadZone + 31);
    Frame(s);
    const int pitch = Axis("pitch_2");
    EXPECT_EQ(InputLogical::GetAxisSource(pitch, 0), Input::PadAxisIndex(0, Input::kSubstickY));
    EXPECT_EQ(GetString("inputbind.pitch_2.sign1"), "+");
    EXPECT_EQ(GetString("inputbind.pitch_2.value1"), "Pad1_CStickY");
    Run("inputbind.pitch_2.reverse1");
    EXPECT_TRUE(InputLogical::GetAxisNegate(pitch, 0));
    EXPECT_EQ(GetString("inputbind.pitch_2.sign1"), "-");
}

TEST_F(InputMapTest, ScaleVariableAndRefreshKeepFileScales) {
    Start();
    LoadFile("scale.cfg", "BindAnalog(\"steer_1\", \"Pad1_StickX\");\nScaleAnalog(\"steer_1\", 2.55);\n"
                          "ScaleAnalog(\"look_1\", 50);\n"
                          "ScaleAnalog(\"pitch_1\", 19088700000);\n"
                          "ScaleAnalog(\"throttle_1\", -19088700000);\n");
    const int steer = Axis("steer_1");
    EXPECT_FLOAT_EQ(InputLogical::GetAxisScale(steer), 2.55f); // not rounded by the console value
    auto* scale = KedoCast<VarSys::VarItemInteger>(VarSys::FindVarItem("inputbind.steer_1.scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->GetInteger(), 25);
    auto* look = KedoCast<VarSys::VarItemInteger>(VarSys::FindVarItem("inputbind.look_1.scale"));
    EXPECT_EQ(look->GetInteger(), 100); // clamped
    // Far outside an int's range both ways: clamped, not converted first.
    EXPECT_EQ(KedoCast<VarSys::VarItemInteger>(VarSys::FindVarItem("inputbind.pitch_1.scale"))->GetInteger(),
              100);
    EXPECT_EQ(
        KedoCast<VarSys::VarItemInteger>(VarSys::FindVarItem("inputbind.throttle_1.scale"))->GetInteger(), 1);
    scale->SetInteger(5);
    EXPECT_FLOAT_EQ(InputLogical::GetAxisScale(steer), 0.5f);
}

TEST_F(InputMapTest, SavedBindingsLoadBackEveryBinding) {
    Start();
    host::dvd::SetUserFolder(mRoot.string());
    LoadFile("full.cfg", "BindAnalog(\"menu_x_1\", \"!Pad1_StickX\", \"Pad1_Left\", \"Pad1_Right\");\n"
                         "BindAnalog(\"menu_x_1\", \"\", \"Pad2_Left\", \"Pad2_Right\");\n"
                         "ScaleAnalog(\"menu_x_1\", 1.5);\n"
                         "BindAnalog(\"throttle_3\", \"Pad3_StickY\");\n"
                         "BindDiscrete(\"zoom_2\", \"!Pad2_Z\");\n"
                         "BindDiscrete(\"zoom_2\", \"Pad2_A\");\n");
    struct Snapshot {
        std::vector<int> values;
        std::vector<float> scales;
        bool operator==(const Snapshot&) const = default;
    };
    auto take = [] {
        Snapshot s;
        for (int a = 1; a < kLogicalAxes; ++a) {
            for (int slot = 0; slot < 2; ++slot)
                s.values.insert(s.values.end(),
                                {InputLogical::GetAxisSource(a, slot), InputLogical::GetAxisMinus(a, slot),
                                 InputLogical::GetAxisPlus(a, slot), InputLogical::GetAxisNegate(a, slot)});
            s.scales.push_back(InputLogical::GetAxisScale(a));
        }
        for (int b = 1; b < kLogicalButtons; ++b)
            for (int slot = 0; slot < 2; ++slot)
                s.values.insert(s.values.end(), {InputLogical::GetButtonSource(b, slot),
                                                 InputLogical::GetButtonNegate(b, slot)});
        return s;
    };
    const Snapshot before = take();
    ASSERT_EQ(InputLogical::GetAxisPlus(Axis("menu_x_1"), 1), Input::PadButtonIndex(1, Input::kButtonRight));

    Run("inputbind.save");
    const std::string saved = ReadSource((mRoot / "addon" / "user_input.cfg").c_str());
    EXPECT_EQ(saved.rfind("// INPUT MAP CONFIGURATION FILE\n// This file has been generated automatically.\n"
                          "// Attempts to edit it manually will be futile.\n\n// strafe_1\n",
                          0),
              0u)
        << saved;
    EXPECT_NE(saved.find("BindDiscrete(\"zoom_2\", \"!Pad2_Z\");\nBindDiscrete(\"zoom_2\", \"Pad2_A\");\n"),
              std::string::npos);

    LoadFile("empty.cfg", ""); // everything unbound
    ASSERT_NE(take(), before);
    Remount();
    SetString("inputbind.file", "user_input.cfg");
    Run("inputbind.load");
    EXPECT_EQ(take(), before);
}

TEST_F(InputMapTest, SaveWithoutAWritableFolderDoesNothing) {
    Start();
    testing::internal::CaptureStderr();
    Run("inputbind.save"); // no user folder
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(mRoot / "addon"));
}

// The console rules take the frame's buttons from the frame's one input call: Y, X and Start held
// on a pad for over three seconds recalibrate it; once the buttons are cleared they count no more.
TEST_F(InputMapTest, TheFramesButtonsReachTheConsoleRules) {
    Start();
    host::os::SetDeterministic(true);
    TRCManager::ResetForTests();
    host::pad::ResetForTests();
    auto wait = [](int ms) { host::os::AdvanceTime(host::os::MillisecondsToTicks(ms)); };
    Frame();
    TRCManager::CheckForReset(0);
    Status held;
    held.button = host::pad::kButtonX | host::pad::kButtonY | host::pad::kButtonStart;
    Frame(held);
    wait(2900);
    TRCManager::CheckForReset(0);
    EXPECT_EQ(host::pad::RecalibrateCount(0), 0);
    wait(200);
    TRCManager::CheckForReset(0);
    EXPECT_EQ(host::pad::RecalibrateCount(0), 1);
    FlushInputs();
    wait(4000);
    TRCManager::CheckForReset(0);
    EXPECT_EQ(host::pad::RecalibrateCount(0), 1);
    TRCManager::ResetForTests();
    host::pad::ResetForTests();
    host::os::SetDeterministic(false);
}

TEST_F(InputMapTest, DisabledInputStillPollsAndZeroDtDoesNothing) {
    Start();
    Status s;
    s.button = host::pad::kTriggerR;
    Frame(s);
    ASSERT_TRUE(user_controls[0].fire_primary);
    // dt 0: the frame's latches are not consumed and the controls stay as they were.
    host::pad::InjectStatus(0, Status());
    NextInputs(0.0f);
    EXPECT_TRUE(user_controls[0].fire_primary);
    DisableInputs();
    s.stickX = host::pad::kStickDeadZone + host::pad::kStickRange;
    Frame(s);
    EXPECT_FALSE(user_controls[0].fire_primary);
    EXPECT_EQ(user_controls[0].steer, 0.0f);
    EXPECT_TRUE(discrete_value[Input::PadButtonIndex(0, Input::kButtonR)]); // still polled
    EnableInputs();
    Frame(s);
    EXPECT_FLOAT_EQ(user_controls[0].steer, 1.0f);
}

TEST_F(InputMapTest, HiddenSequenceTogglesTheMusicFlag) {
    Start();
    const uint16_t steps[] = {host::pad::kButtonUp,   host::pad::kButtonUp,    host::pad::kButtonDown,
                              host::pad::kButtonDown, host::pad::kButtonLeft,  host::pad::kButtonRight,
                              host::pad::kButtonLeft, host::pad::kButtonRight, host::pad::kButtonB,
                              host::pad::kButtonA,    host::pad::kButtonStart};
    auto press = [this](uint16_t bits) {
        Status s;
        s.button = bits;
        Frame(s);
        Frame(s); // the release shows one query later
        Frame();
        Frame();
    };
    const bool before = InputMusicFlag();
    // A wrong button on the way starts over.
    for (int i = 0; i < 5; ++i) press(steps[i]);
    press(host::pad::kButtonX);
    for (int i = 5; i < 11; ++i) press(steps[i]);
    EXPECT_EQ(InputMusicFlag(), before);
    DisableInputs(); // the pads are still watched
    for (uint16_t step : steps) press(step);
    EXPECT_NE(InputMusicFlag(), before);
}

TEST_F(InputMapTest, BadNamesAndSelfNamingFilesAreReported) {
    Put("Data/Input/inputnames.cfg",
        "StickAxisName(5, 0, \"Pad5_StickX\");\nStickButtonName(1, 32, \"Bad\");\n"
        "KeyName(-1, \"Bad\");\nStickButtonName(1, 2, \"Pad1_A\");\n");
    Put("Data/Input/input_pad.cfg",
        "BindDiscrete(\"fire_primary_1\", \"Pad1_A\");\nExec(\"input_pad.cfg\");\n");
    Start();
    EXPECT_NE(mMessages.find("pad 4 out of range"), std::string::npos) << mMessages;
    EXPECT_NE(mMessages.find("pad button 32 out of range"), std::string::npos) << mMessages;
    EXPECT_NE(mMessages.find("nested too deeply"), std::string::npos) << mMessages;
    EXPECT_EQ(Input::GetButtonIndex("Bad"), 0);
    // The file read itself until the nesting stopped: both slots hold the one button.
    EXPECT_EQ(InputLogical::GetButtonSource(Button("fire_primary_1"), 1),
              Input::PadButtonIndex(0, Input::kButtonA));
}

// A file that names itself first is read whole at every depth: each walk of it, the nested ones
// too, goes on after its own Exec to the end of the file, and meets the broken scale each time.
TEST_F(InputMapTest, FileNamingItselfFirstIsReadWholeAtEveryDepth) {
    Put("Data/Input/input_pad.cfg", "Exec(\"input_pad.cfg\");\nScaleAnalog(\"steer_1\");\n"
                                    "BindDiscrete(\"fire_primary_1\", \"Pad1_A\");\n");
    Start();
    size_t reports = 0;
    for (size_t at = mMessages.find("(ScaleAnalog)"); at != std::string::npos;
         at = mMessages.find("(ScaleAnalog)", at + 1))
        ++reports;
    EXPECT_EQ(reports, 8u) << mMessages;
    EXPECT_EQ(InputLogical::GetButtonSource(Button("fire_primary_1"), 0),
              Input::PadButtonIndex(0, Input::kButtonA));
    EXPECT_EQ(InputLogical::GetButtonSource(Button("fire_primary_1"), 1),
              Input::PadButtonIndex(0, Input::kButtonA));
}

// Three names of itself, nested eight deep, would read the file thousands of times: one load
// stops at 64 files, says so, and keeps what the files read bound.
TEST_F(InputMapTest, FilesNamingThemselvesManyTimesStopAtSixtyFourReads) {
    Put("Data/Input/input_pad.cfg",
        "BindDiscrete(\"fire_primary_1\", \"Pad1_A\");\nExec(\"input_pad.cfg\");\n"
        "Exec(\"input_pad.cfg\");\nExec(\"input_pad.cfg\");\n");
    Start();
    size_t refused = 0;
    for (size_t at = mMessages.find("one load reads at most 64 files"); at != std::string::npos;
         at = mMessages.find("one load reads at most 64 files", at + 1))
        ++refused;
    // After the 64th read only the names left in the files still open are met, each refused once:
    // at most three in each of the eight.
    EXPECT_GT(refused, 0u) << mMessages;
    EXPECT_LE(refused, 8u * 3u) << mMessages;
    EXPECT_EQ(InputLogical::GetButtonSource(Button("fire_primary_1"), 0),
              Input::PadButtonIndex(0, Input::kButtonA));
}

} // namespace
