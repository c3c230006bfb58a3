// The input map: the logical controls' tables and the per-frame mapping of the pads to each
// player's controls, with the hidden button sequence.
#include "game/app/loop/InputMap.h"

#include <algorithm>
#include <cstring>

#include "game/app/loop/InputMapParts.h"
#include "platform/input/InputLogical.h"
#include "platform/rules/TRCManager.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/SoundEngine.h"

// Turns each frame's device state into the players' controls. FirstInputs ties every logical
// control's name, mask and target to its table index, then loads the bindings. From then on
// NextInputs fills analog_value and discrete_value, and InputLogical::Update maps them through the
// target pointers into user_controls, command_controls and eye_controls. While inputs are disabled
// the devices are still read and the hidden sequence still watched, but the targets are held at
// zero.
SIM_CONTROLS user_controls[kInputPlayers];
bool command_controls[6];
bool eye_controls[9];
float analog_value[Input::kAxisCount];
bool discrete_value[Input::kButtonCount];
bool inputs_enabled = true;

namespace inputmap {

// n is the player number in the names, i the index in user_controls. Each use yields seven
// consecutive entries, so a player's axes start at 1 + 7 * i: steer_2 is 1 + 7 + 2 = 10.
#define KEDO_PLAYER_AXES(n, i)                                                                               \
    {"strafe_" #n, &user_controls[i].strafe}, {"throttle_" #n, &user_controls[i].throttle},                  \
        {"steer_" #n, &user_controls[i].steer}, {"pitch_" #n, &user_controls[i].pitch},                      \
        {"look_" #n, &user_controls[i].look}, {"menu_x_" #n, &user_controls[i].menu_x}, {                    \
        "menu_y_" #n, &user_controls[i].menu_y                                                               \
    }

// Entry 0 is a placeholder without a target, because index 0 stands for "none"; the console's
// loops start at 1. The count must match kLogicalAxes: 1 + 4 * 7 = 29. A shorter list would still
// compile and leave null names at the end.
const AnalogControl kAnalogControls[kLogicalAxes] = {
    {"invalid_axis", nullptr}, KEDO_PLAYER_AXES(1, 0), KEDO_PLAYER_AXES(2, 1),
    KEDO_PLAYER_AXES(3, 2),    KEDO_PLAYER_AXES(4, 3),
};

// Fire and zoom are not debounced, so they last while held; squad orders, target lock and camera
// toggle are, and fire once per press.
#define KEDO_PLAYER_BUTTONS(n, i)                                                                            \
    {"fire_primary_" #n, &user_controls[i].fire_primary, false, 1},                                          \
        {"fire_secondary_" #n, &user_controls[i].fire_secondary, false, 1},                                  \
        {"fire_special_" #n, &user_controls[i].fire_special, false, 1},                                      \
        {"zoom_" #n, &user_controls[i].zoom, false, 3},                                                      \
        {"squad_regroup_" #n, &user_controls[i].squad_regroup, true, 1},                                     \
        {"squad_attack_" #n, &user_controls[i].squad_attack, true, 1},                                       \
        {"squad_break_" #n, &user_controls[i].squad_break, true, 1},                                         \
        {"squad_hold_" #n, &user_controls[i].squad_hold, true, 1},                                           \
        {"target_lock_" #n, &user_controls[i].target_lock, true, 1}, {                                       \
        "camera_toggle_" #n, &user_controls[i].camera_toggle, true, 1                                        \
    }

// 1 placeholder + 6 pointer commands + 4 * 10 player buttons + 9 camera keys = 56, which must
// equal kLogicalButtons. Player index i starts at 7 + 10 * i, so fire_primary_4 is 37.
const DiscreteControl kDiscreteControls[kLogicalButtons] = {
    {"invalid_button", nullptr, false, 0},
    {"cmd_lclick", &command_controls[0], true, 2},
    {"cmd_rclick", &command_controls[1], true, 2},
    {"cmd_mclick", &command_controls[2], true, 2},
    {"cmd_lhold", &command_controls[3], false, 2},
    {"cmd_rhold", &command_controls[4], false, 2},
    {"cmd_mhold", &command_controls[5], false, 2},
    KEDO_PLAYER_BUTTONS(1, 0),
    KEDO_PLAYER_BUTTONS(2, 1),
    KEDO_PLAYER_BUTTONS(3, 2),
    KEDO_PLAYER_BUTTONS(4, 3),
    {"track_pitch_plus", &eye_controls[0], false, 3},
    {"track_pitch_minus", &eye_controls[1], false, 3},
    {"track_pitch_reset", &eye_controls[2], false, 3},
    {"track_yaw_plus", &eye_controls[3], false, 3},
    {"track_yaw_minus", &eye_controls[4], false, 3},
    {"track_yaw_reset", &eye_controls[5], false, 3},
    {"zoom_factor_plus", &eye_controls[6], false, 3},
    {"zoom_factor_minus", &eye_controls[7], false, 3},
    {"zoom_factor_reset", &eye_controls[8], false, 3},
};

#undef KEDO_PLAYER_AXES
#undef KEDO_PLAYER_BUTTONS

} // namespace inputmap

namespace {

// The hidden sequence on the first pad: eleven single-button steps.
constexpr uint16_t kSequence[11] = {
    host::pad::kButtonUp,   host::pad::kButtonUp,    host::pad::kButtonDown,  host::pad::kButtonDown,
    host::pad::kButtonLeft, host::pad::kButtonRight, host::pad::kButtonLeft,  host::pad::kButtonRight,
    host::pad::kButtonB,    host::pad::kButtonA,     host::pad::kButtonStart,
};
// Index of the step expected next, 0 to 10.
int gSequenceStep = 0;
uint16_t gSequenceLastMask = 0;
// Kept in the shell's settings record once the shell exists.
bool gMusicFlag = false;

// Compares the first pad's whole button mask with the expected step, so two buttons pressed
// together match no step. It reads discrete_value, so it must run after Input::Query.
void CheckSequence() {
    struct Bit {
        uint16_t bit;
        int offset;
    };
    // Pairs each pad bit, as kSequence is written, with the button's offset in Input's layout, as
    // discrete_value is indexed.
    static constexpr Bit kBits[] = {
        {host::pad::kButtonY, Input::kButtonY},       {host::pad::kButtonX, Input::kButtonX},
        {host::pad::kButtonA, Input::kButtonA},       {host::pad::kButtonB, Input::kButtonB},
        {host::pad::kTriggerL, Input::kButtonL},      {host::pad::kTriggerR, Input::kButtonR},
        {host::pad::kTriggerZ, Input::kButtonZ},      {host::pad::kButtonStart, Input::kButtonStart},
        {host::pad::kButtonUp, Input::kButtonUp},     {host::pad::kButtonRight, Input::kButtonRight},
        {host::pad::kButtonDown, Input::kButtonDown}, {host::pad::kButtonLeft, Input::kButtonLeft},
    };
    uint16_t mask = 0;
    for (const Bit& b : kBits)
        if (discrete_value[Input::PadButtonIndex(0, b.offset)]) mask |= b.bit;
    // Only a change of the mask counts; otherwise a held button would be tested again every frame
    // and break the sequence.
    if (mask == gSequenceLastMask) return;
    gSequenceLastMask = mask;
    if (mask == kSequence[gSequenceStep]) {
        if (++gSequenceStep < static_cast<int>(std::size(kSequence))) return;
        // Back to 0 before anything else, which keeps the index inside kSequence and lets the
        // sequence be entered again.
        gSequenceStep = 0;
        gMusicFlag = !gMusicFlag;
        MusicController* music =
            SoundEngine::sInstance ? SoundEngine::sInstance->GetMusicController() : nullptr;
        // The flag has already flipped, so InputMusicFlag reports the change even without a music
        // controller.
        if (!music) return;
        music->Stop();
        if (gMusicFlag) {
            music->SetLooping(true);
            music->Play("WumWumSong");
        }
    } else if (mask != 0) {
        // A release (mask 0) keeps the progress; a wrong press loses it and is not itself tried as
        // the first step. Up, Up, Up goes to 1, to 2, then back to 0.
        gSequenceStep = 0;
    }
}

void ClearControls() {
    std::memset(static_cast<void*>(user_controls), 0, sizeof(user_controls));
    std::memset(command_controls, 0, sizeof(command_controls));
    std::memset(eye_controls, 0, sizeof(eye_controls));
}

} // namespace

void FirstInputs() {
    ReadInputNames();

    using inputmap::kAnalogControls;
    using inputmap::kDiscreteControls;
    // The tables need their sizes before the loops below fill them.
    InputLogical::Init(kLogicalAxes, kLogicalButtons);
    // Unbound until a file binds them, but with scales of 1: a control bound later from the console
    // must not read 0 for ever.
    InputLogical::Erase();
    for (int axis = 0; axis < kLogicalAxes; ++axis) {
        InputLogical::SetAxisName(axis, kAnalogControls[axis].name);
        InputLogical::SetAxisMask(axis, axis ? 1u : 0u);
        InputLogical::SetAxisTarget(axis, kAnalogControls[axis].target);
    }
    for (int button = 0; button < kLogicalButtons; ++button) {
        const inputmap::DiscreteControl& c = kDiscreteControls[button];
        InputLogical::SetButtonName(button, c.name);
        InputLogical::SetButtonMask(button, c.mask);
        InputLogical::SetButtonTarget(button, c.target);
        InputLogical::SetButtonDebounce(button, c.debounce);
    }

    FlushInputs();

    // The order matters: StartConsole creates the variable naming the file LoadBindings reads, and
    // AddControlFields comes last so that its refresh shows the loaded bindings.
    inputmap::StartConsole();
    inputmap::LoadBindings();
    inputmap::AddControlFields();
}

namespace {
int gInputReads = 0;
} // namespace

int InputReads() {
    return gInputReads;
}

void NextInputs(float dt) {
    Input::Update();
    // Counted before the dt test, since the pads have been read even on a frame that goes no
    // further.
    ++gInputReads;
    // Leaves the controls as they were: a fire button held before a zero step still reads as held
    // after it.
    if (dt < 0.0001f) return;
    Input::Query(dt, analog_value, discrete_value);
    TRCManager::UpdatePads(discrete_value);
    CheckSequence();
    if (inputs_enabled) {
        InputLogical::Update(dt, Input::IsCursorVisible() ? 1 : 0, analog_value, discrete_value);
    } else {
        // Repeated every disabled frame; without clearing the targets, a control held when inputs
        // were disabled would stay held.
        InputLogical::Clear();
        ClearControls();
    }
    // Outside the branch, so the rumble timers run on while inputs are disabled.
    Input::UpdateForce(dt);
}

void EnableInputs() {
    inputs_enabled = true;
}

// Takes effect at the next NextInputs that has a large enough dt; until then the controls keep
// their last values.
void DisableInputs() {
    inputs_enabled = false;
}

void FlushInputs() {
    Input::Reset();
    std::fill(std::begin(analog_value), std::end(analog_value), 0.0f);
    std::fill(std::begin(discrete_value), std::end(discrete_value), false);
    // Passes on the emptied table at once, so buttons held before the flush stop counting without
    // waiting for a frame.
    TRCManager::UpdatePads(discrete_value);
}

void LastInputs() {
    inputmap::StopConsole();
    ClearControls();
    // Restores the initial value, so a later FirstInputs does not start out disabled.
    inputs_enabled = true;
    TRCManager::UpdatePads(nullptr);
    InputLogical::Done();
}

bool InputMusicFlag() {
    return gMusicFlag;
}
