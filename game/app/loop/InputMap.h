// The input map: names every control the game reads (seven analog controls and ten buttons per
// player, pointer commands, free-camera keys), binds them to device axes and buttons from binding
// files, exposes each binding on the console under "inputbind", and once per frame turns the pads
// into each player's SIM_CONTROLS.
#pragma once

#include "game/app/SimControls.h"
#include "platform/input/Input.h"

constexpr int kInputPlayers = 4;
constexpr int kLogicalAxes = 29;
constexpr int kLogicalButtons = 56;

// Targets of the logical controls (index = player number - 1).
extern SIM_CONTROLS user_controls[kInputPlayers];
// Pointer clicks then holds: left, right, middle.
extern bool command_controls[6];
// Free camera: pitch plus, minus, reset; yaw plus, minus, reset; zoom factor plus, minus, reset.
extern bool eye_controls[9];
// The device state of the frame, in Input's layout.
extern float analog_value[Input::kAxisCount];
extern bool discrete_value[Input::kButtonCount];
extern bool inputs_enabled;

// Once at start-up, after the console exists: reads "inputnames.cfg", makes the logical tables,
// registers "inputbind" and loads the file named by "inputbind.file" ("input_pad.cfg").
void FirstInputs();
// FirstInputs' first step: the device names of "inputnames.cfg" into Input's name tables (which
// Input::Init clears).
void ReadInputNames();
// Once per frame, the frame's one input call: reads the pads (raising their events), then, for a
// step of at least 0.1 ms, takes the frame's device state, hands the console rules their buttons,
// maps the players' controls and runs the rumble timers.
void NextInputs(float dt);
// How many frames have read the pads so far: read n, counted from 0, is the one a pad script's frame
// n applies to (a played-back journal stands in for the pads, read for read).
int InputReads();
void EnableInputs();
void DisableInputs();
// Clears the device values and latches (on leaving mission states and views).
void FlushInputs();
// At shutdown.
void LastInputs();

// The console handler of every item under "inputbind"; crc is the CRC of the item's path.
void InputControlField_Process(unsigned int crc);

// The music flag the hidden button sequence toggles (it lives here until the shell's settings
// record exists).
bool InputMusicFlag();
