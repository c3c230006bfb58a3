// The input map: control tables, binding files, the "inputbind" console scope, the saved bindings
// and the per-frame update of the players' controls.
#include "game/app/loop/InputMap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/config/Console.h"
#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "host/dvd/UserFolder.h"
#include "host/os/OS.h"
#include "platform/input/InputLogical.h"
#include "platform/rules/TRCManager.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

SIM_CONTROLS user_controls[kInputPlayers];
bool command_controls[6];
bool eye_controls[9];
float analog_value[Input::kAxisCount];
bool discrete_value[Input::kButtonCount];
bool inputs_enabled = true;

namespace {

// ---- Control tables ---------------------------------------------------------------------------

struct AnalogControl {
    const char* name;
    float* target;
};

struct DiscreteControl {
    const char* name;
    bool* target;
    bool debounce;
    uint32_t mask;
};

#define KEDO_PLAYER_AXES(n, i)                                                                               \
    {"strafe_" #n, &user_controls[i].strafe}, {"throttle_" #n, &user_controls[i].throttle},                  \
        {"steer_" #n, &user_controls[i].steer}, {"pitch_" #n, &user_controls[i].pitch},                      \
        {"look_" #n, &user_controls[i].look}, {"menu_x_" #n, &user_controls[i].menu_x}, {                    \
        "menu_y_" #n, &user_controls[i].menu_y                                                               \
    }

const AnalogControl kAnalogControls[kLogicalAxes] = {
    {"invalid_axis", nullptr}, KEDO_PLAYER_AXES(1, 0), KEDO_PLAYER_AXES(2, 1),
    KEDO_PLAYER_AXES(3, 2),    KEDO_PLAYER_AXES(4, 3),
};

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

// ---- File keywords, by the name CRC of their text -----------------------------------------------

constexpr uint32_t kBindAnalog = 0xB1C4CB4A;
constexpr uint32_t kBindDiscrete = 0xDB55F5CF;
constexpr uint32_t kScaleAnalog = 0x7079F243;
constexpr uint32_t kExec = 0xAAD665AB;
constexpr uint32_t kKeyName = 0x48A8534B;
constexpr uint32_t kMouseAxisName = 0x48881917;
constexpr uint32_t kMouseButtonName = 0xFF37DA0F;
constexpr uint32_t kStickAxisName = 0x892B40C4;
constexpr uint32_t kStickButtonName = 0x4B5BDFD0;

constexpr const char* kScope = "inputbind";
constexpr const char* kFileVariable = "inputbind.file";
constexpr const char* kSavedFile = "addon\\user_input.cfg";

// Binding files may name further files; a file that names itself must not recurse for ever.
constexpr int kMaxExecDepth = 8;
int gExecDepth = 0;
// Nor may a few names in a short file multiply the reads: three of them nested eight deep would
// read it thousands of times. One load reads at most this many files.
constexpr int kMaxExecFiles = 64;
int gExecFiles = 0;

// The hidden sequence on the first pad: eleven single-button steps.
constexpr uint16_t kSequence[11] = {
    host::pad::kButtonUp,   host::pad::kButtonUp,    host::pad::kButtonDown,  host::pad::kButtonDown,
    host::pad::kButtonLeft, host::pad::kButtonRight, host::pad::kButtonLeft,  host::pad::kButtonRight,
    host::pad::kButtonB,    host::pad::kButtonA,     host::pad::kButtonStart,
};
int gSequenceStep = 0;
uint16_t gSequenceLastMask = 0;
// Kept in the shell's settings record once the shell exists.
bool gMusicFlag = false;

// ---- Console items ------------------------------------------------------------------------------

enum class Kind { AxisBind, AxisClear, AxisReverse, AxisScale, ButtonBind, ButtonClear, Load, Save };

struct Command {
    uint32_t id;
    Kind kind;
    int index;
    int slot;
};

std::vector<Command> gCommands;
// Refreshing writes the console values, and each write calls the handler back; those calls must
// not feed the rounded values back into the bindings.
bool gRefreshing = false;
int gWaitingAxis = 0;
int gWaitingButton = 0;

std::string AxisPath(int axis, const char* item) {
    return std::string(kScope) + "." + kAnalogControls[axis].name + "." + item;
}

std::string ButtonPath(int button, const char* item) {
    return std::string(kScope) + "." + kDiscreteControls[button].name + "." + item;
}

// The map's console scope, "inputbind", or null.
VarSys::VarScope* MapScope() {
    return KedoCast<VarSys::VarScope>(VarSys::FindVarItem(kScope));
}

// The console scope of one control within the map's, "inputbind.<control>", or null: a refresh
// finds the map's scope once, each control's within it and its values within that, rather than
// walking the whole path of each of the two hundred values it writes.
VarSys::VarScope* ControlScope(VarSys::VarScope* map, const char* control) {
    return map ? KedoCast<VarSys::VarScope>(map->FindItem(CalcLowerCRC(control, 0))) : nullptr;
}

// The name CRCs of a control's values, as a path component is matched: "<item><slot>".
struct ValueNames {
    uint32_t sign[2] = {CalcLowerCRC("sign1", 0), CalcLowerCRC("sign2", 0)};
    uint32_t value[2] = {CalcLowerCRC("value1", 0), CalcLowerCRC("value2", 0)};
    uint32_t scale = CalcLowerCRC("scale", 0);
};

const ValueNames& Names() {
    static const ValueNames names;
    return names;
}

// Writes a console value when it differs: every write calls the map's handler back (which ignores
// a refresh) and makes a new string, and most refreshed values are what they were.
void SetString(VarSys::VarScope* scope, uint32_t name, const char* value) {
    auto* item = scope ? KedoCast<VarSys::VarItemString>(scope->FindItem(name)) : nullptr;
    if (item && std::strcmp(item->GetString(), value) != 0) item->SetString(value);
}

void RefreshAxis(int axis, VarSys::VarScope* map = MapScope()) {
    const bool refreshing = gRefreshing;
    gRefreshing = true;
    VarSys::VarScope* scope = ControlScope(map, kAnalogControls[axis].name);
    for (int slot = 0; slot < 2; ++slot) {
        const int source = InputLogical::GetAxisSource(axis, slot);
        const char* name = source ? Input::GetAxisName(source) : nullptr;
        SetString(scope, Names().sign[slot],
                  source ? (InputLogical::GetAxisNegate(axis, slot) ? "-" : "+") : "");
        SetString(scope, Names().value[slot], source && name ? name : "");
    }
    // Clamped as a float: a file may scale by any number, and out of an int's range the
    // conversion is undefined. A scale that is not a number shows as the least.
    const float tenths = 10.0f * InputLogical::GetAxisScale(axis);
    const int scale = tenths >= 100.0f ? 100 : tenths > 1.0f ? static_cast<int>(tenths) : 1;
    if (auto* item = scope ? KedoCast<VarSys::VarItemInteger>(scope->FindItem(Names().scale)) : nullptr)
        item->SetInteger(scale);
    gRefreshing = refreshing;
}

void RefreshButton(int button, VarSys::VarScope* map = MapScope()) {
    const bool refreshing = gRefreshing;
    gRefreshing = true;
    VarSys::VarScope* scope = ControlScope(map, kDiscreteControls[button].name);
    for (int slot = 0; slot < 2; ++slot) {
        const int source = InputLogical::GetButtonSource(button, slot);
        const char* name = source ? Input::GetButtonName(source) : nullptr;
        std::string value;
        if (source)
            value = std::string(InputLogical::GetButtonNegate(button, slot) ? "!" : "") + (name ? name : "");
        SetString(scope, Names().value[slot], value.c_str());
    }
    gRefreshing = refreshing;
}

void InputControlField_Refresh() {
    VarSys::VarScope* map = MapScope();
    for (int axis = 1; axis < kLogicalAxes; ++axis) RefreshAxis(axis, map);
    for (int button = 1; button < kLogicalButtons; ++button) RefreshButton(button, map);
}

void AddCommand(VarSys::VarItem* item, Kind kind, int index, int slot) {
    if (item) gCommands.push_back(Command{item->GetId(), kind, index, slot});
}

void InputControlField_Init() {
    for (int axis = 1; axis < kLogicalAxes; ++axis) {
        const std::string scope = std::string(kScope) + "." + kAnalogControls[axis].name;
        VarSys::RegisterHandler(scope.c_str(), InputControlField_Process, VarSys::kCallBack);
        AddCommand(VarSys::CreateCmd(AxisPath(axis, "bind").c_str(), 0), Kind::AxisBind, axis, 0);
        AddCommand(VarSys::CreateCmd(AxisPath(axis, "clear").c_str(), 0), Kind::AxisClear, axis, 0);
        AddCommand(VarSys::CreateInteger(AxisPath(axis, "scale").c_str(), 10, 0, 1, 100), Kind::AxisScale,
                   axis, 0);
        for (int slot = 0; slot < 2; ++slot) {
            const std::string number = std::to_string(slot + 1);
            AddCommand(VarSys::CreateCmd(AxisPath(axis, ("reverse" + number).c_str()).c_str(), 0),
                       Kind::AxisReverse, axis, slot);
            VarSys::CreateString(AxisPath(axis, ("sign" + number).c_str()).c_str(), "", 0);
            VarSys::CreateString(AxisPath(axis, ("value" + number).c_str()).c_str(), "", 0);
        }
    }
    for (int button = 1; button < kLogicalButtons; ++button) {
        const std::string scope = std::string(kScope) + "." + kDiscreteControls[button].name;
        VarSys::RegisterHandler(scope.c_str(), InputControlField_Process, VarSys::kCallBack);
        AddCommand(VarSys::CreateCmd(ButtonPath(button, "bind").c_str(), 0), Kind::ButtonBind, button, 0);
        AddCommand(VarSys::CreateCmd(ButtonPath(button, "clear").c_str(), 0), Kind::ButtonClear, button, 0);
        for (int slot = 0; slot < 2; ++slot)
            VarSys::CreateString(ButtonPath(button, ("value" + std::to_string(slot + 1)).c_str()).c_str(), "",
                                 0);
    }
}

// ---- Binding files ------------------------------------------------------------------------------

// A device name may begin with "!" (negated).
const char* StripNegate(const char* name, bool& negate) {
    negate = name[0] == '!';
    return negate ? name + 1 : name;
}

void InputScopeHandler(FScope* scope);

// One load's parsed binding files. A file that names itself is read again from inside its own
// walk, up to the nesting limit; a read of bytes already parsed in this load walks that tree
// instead of parsing them again. Only the top-level scopes are walked, each handled at once, and
// the walk keeps its place itself (not in the root scope), so that a nested walk of the same tree
// does not move it. Dropped when the outermost read ends: nothing is kept from one load to the next.
struct ParsedBindings {
    std::string name;
    std::vector<uint8_t> bytes;
    PTree tree;
    bool read = false; // the file could be read (PTree::AddFile's result)
};
std::vector<std::unique_ptr<ParsedBindings>> gParsedBindings;

ParsedBindings* ParseBindings(const char* file) {
    std::vector<uint8_t> bytes;
    {
        KedoFile source(file, "rb");
        if (source.GetEntry() >= 0 && source.Size() > 0)
            bytes.assign(source.GetData(), source.GetData() + source.Size());
    }
    for (const std::unique_ptr<ParsedBindings>& parsed : gParsedBindings)
        if (parsed->name == file && parsed->bytes == bytes) return parsed.get();
    auto parsed = std::make_unique<ParsedBindings>();
    parsed->name = file;
    parsed->bytes = std::move(bytes);
    parsed->read = parsed->tree.AddFile(file);
    gParsedBindings.push_back(std::move(parsed));
    return gParsedBindings.back().get();
}

void WalkBindings(const char* file, bool required) {
    ParsedBindings* parsed = ParseBindings(file);
    if (!parsed->read) {
        if (required) host::os::Report("Unable to execute a required file '%s'\n", file);
        return;
    }
    FScope* root = parsed->tree.GetGlobalScope();
    for (FScope* scope = root->GetChild(); scope;) {
        FScope* next = scope->GetSibling();
        scope->InitIterators();
        InputScopeHandler(scope);
        scope = next;
    }
}

void ReadBindings(const char* file, bool required) {
    if (gExecDepth == 0) gExecFiles = 0;
    if (gExecDepth >= kMaxExecDepth) {
        host::os::Report("Input bindings: \"%s\" nested too deeply; not read\n", file);
        return;
    }
    if (gExecFiles >= kMaxExecFiles) {
        host::os::Report("Input bindings: \"%s\" not read; one load reads at most %d files\n", file,
                         kMaxExecFiles);
        return;
    }
    ++gExecFiles;
    ++gExecDepth;
    WalkBindings(file, required);
    --gExecDepth;
    if (gExecDepth == 0) gParsedBindings.clear();
}

void BindAnalog(FScope* scope) {
    const int args = scope->GetArgumentCount();
    const int axis = InputLogical::GetAxisIndex(scope->NextArgString());
    if (!axis) return;
    bool negate = false;
    const int source = Input::GetAxisIndex(StripNegate(scope->NextArgString(), negate));
    const int minus = args >= 3 ? Input::GetButtonIndex(scope->NextArgString()) : 0;
    const int plus = args >= 4 ? Input::GetButtonIndex(scope->NextArgString()) : 0;
    auto empty = [axis](int slot) {
        return !InputLogical::GetAxisSource(axis, slot) && !InputLogical::GetAxisMinus(axis, slot) &&
               !InputLogical::GetAxisPlus(axis, slot);
    };
    const int slot = empty(0) ? 0 : empty(1) ? 1 : -1;
    if (slot < 0) return;
    InputLogical::SetAxisSource(axis, slot, source);
    InputLogical::SetAxisMinus(axis, slot, minus);
    InputLogical::SetAxisPlus(axis, slot, plus);
    InputLogical::SetAxisNegate(axis, slot, negate);
}

void BindDiscrete(FScope* scope) {
    const int button = InputLogical::GetButtonIndex(scope->NextArgString());
    if (!button) return;
    bool negate = false;
    const int source = Input::GetButtonIndex(StripNegate(scope->NextArgString(), negate));
    if (!source) return;
    const int slot = !InputLogical::GetButtonSource(button, 0)   ? 0
                     : !InputLogical::GetButtonSource(button, 1) ? 1
                                                                 : -1;
    if (slot < 0) return;
    InputLogical::SetButtonSource(button, slot, source);
    InputLogical::SetButtonNegate(button, slot, negate);
}

void InputScopeHandler(FScope* scope) {
    switch (scope->GetNameCRC()) {
    case kBindAnalog:
        BindAnalog(scope);
        break;
    case kBindDiscrete:
        BindDiscrete(scope);
        break;
    case kScaleAnalog: {
        const int axis = InputLogical::GetAxisIndex(scope->NextArgString());
        const float scale = scope->NextArgFloat();
        if (axis) InputLogical::SetAxisScale(axis, scale);
        break;
    }
    case kExec: {
        const std::string file = scope->NextArgString();
        if (!file.empty()) ReadBindings(file.c_str(), false);
        break;
    }
    default:
        break;
    }
}

void InputNameHandler(FScope* scope) {
    struct Range {
        const char* what;
        int value;
        int count;
    };
    auto valid = [scope](std::initializer_list<Range> ranges) {
        for (const Range& r : ranges)
            if (r.value < 0 || r.value >= r.count) {
                scope->ScopeError("%s %d out of range 0..%d", r.what, r.value, r.count - 1);
                return false;
            }
        return true;
    };
    switch (scope->GetNameCRC()) {
    case kKeyName: {
        const int i = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"key", i, 256}})) Input::SetButtonName(i, name);
        break;
    }
    case kMouseAxisName: {
        const int i = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"pointer axis", i, Input::kFirstPadAxis - 1}})) Input::SetAxisName(i + 1, name);
        break;
    }
    case kMouseButtonName: {
        const int i = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"pointer button", i, Input::kFirstPadButton - 256}})) Input::SetButtonName(i + 256, name);
        break;
    }
    case kStickAxisName: {
        const int s = scope->NextArgInteger();
        const int a = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"pad", s - 1, Input::kPadCount}, {"pad axis", a, Input::kAxesPerPad}}))
            Input::SetAxisName((s - 1) * Input::kAxesPerPad + a + Input::kFirstPadAxis, name);
        break;
    }
    case kStickButtonName: {
        const int s = scope->NextArgInteger();
        const int b = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"pad", s - 1, Input::kPadCount}, {"pad button", b, Input::kButtonsPerPad}}))
            Input::SetButtonName((s - 1) * Input::kButtonsPerPad + b + Input::kFirstPadButton, name);
        break;
    }
    default:
        break;
    }
}

const char* BindingFile() {
    auto* item = KedoCast<VarSys::VarItemString>(VarSys::FindVarItem(kFileVariable));
    return item ? *item->GetString() : "input_pad.cfg";
}

void LoadBindings() {
    const std::string file = BindingFile();
    if (KedoFile::FindCookie(file.c_str()) < 0) return;
    InputLogical::Erase();
    ReadBindings(file.c_str(), true);
}

// ---- Saving -------------------------------------------------------------------------------------

// The saved file keeps every binding: each slot in use, with its minus and plus buttons, and
// each scale other than 1, so that loading it gives back the bindings it was saved from.
void write_mapping_table() {
    std::FILE* file = host::dvd::OpenUserFile(kSavedFile);
    if (!file) return;
    std::fputs("// INPUT MAP CONFIGURATION FILE\n// This file has been generated automatically.\n"
               "// Attempts to edit it manually will be futile.\n",
               file);
    auto nameOr = [](const char* name) { return name ? name : ""; };
    for (int axis = 1; axis < kLogicalAxes; ++axis) {
        const char* logical = kAnalogControls[axis].name;
        std::fprintf(file, "\n// %s\n", logical);
        for (int slot = 0; slot < 2; ++slot) {
            const int source = InputLogical::GetAxisSource(axis, slot);
            const int minus = InputLogical::GetAxisMinus(axis, slot);
            const int plus = InputLogical::GetAxisPlus(axis, slot);
            if (!source && !minus && !plus) continue;
            const char* negate = source && InputLogical::GetAxisNegate(axis, slot) ? "!" : "";
            const char* device = source ? nameOr(Input::GetAxisName(source)) : "";
            if (minus || plus)
                std::fprintf(file, "BindAnalog(\"%s\", \"%s%s\", \"%s\", \"%s\");\n", logical, negate, device,
                             minus ? nameOr(Input::GetButtonName(minus)) : "",
                             plus ? nameOr(Input::GetButtonName(plus)) : "");
            else
                std::fprintf(file, "BindAnalog(\"%s\", \"%s%s\");\n", logical, negate, device);
        }
        const float scale = InputLogical::GetAxisScale(axis);
        if (scale != 1.0f)
            std::fprintf(file, "ScaleAnalog(\"%s\", %.9g);\n", logical, static_cast<double>(scale));
    }
    for (int button = 1; button < kLogicalButtons; ++button) {
        const char* logical = kDiscreteControls[button].name;
        std::fprintf(file, "\n// %s\n", logical);
        for (int slot = 0; slot < 2; ++slot) {
            const int source = InputLogical::GetButtonSource(button, slot);
            if (!source) continue;
            std::fprintf(file, "BindDiscrete(\"%s\", \"%s%s\");\n", logical,
                         InputLogical::GetButtonNegate(button, slot) ? "!" : "",
                         nameOr(Input::GetButtonName(source)));
        }
    }
    host::dvd::CloseUserFile(file);
}

// ---- Interactive binding --------------------------------------------------------------------

bool BindWaitingAxis(int device, int value) {
    if (std::abs(value) <= 16 || !gWaitingAxis) return false;
    const int axis = gWaitingAxis;
    const int slot = InputLogical::GetAxisSource(axis, 0) ? 1 : 0;
    InputLogical::SetAxisSource(axis, slot, device);
    InputLogical::SetAxisNegate(axis, slot, false);
    gWaitingAxis = 0;
    Input::SetAxisEventHandler(nullptr);
    RefreshAxis(axis);
    return true;
}

bool BindWaitingButton(int device, bool pressed) {
    if (!pressed || !gWaitingButton) return false;
    const int button = gWaitingButton;
    InputLogical::SetButtonSource(button, 0, device);
    InputLogical::SetButtonNegate(button, 0, false);
    InputLogical::SetButtonSource(button, 1, 0);
    InputLogical::SetButtonNegate(button, 1, false);
    gWaitingButton = 0;
    Input::SetButtonEventHandler(nullptr);
    RefreshButton(button);
    // The press that made the binding does not also press the control.
    return true;
}

void RunCommand(const Command& c) {
    switch (c.kind) {
    case Kind::AxisBind:
        if (!InputLogical::GetAxisSource(c.index, 0) || !InputLogical::GetAxisSource(c.index, 1)) {
            gWaitingAxis = c.index;
            Input::SetAxisEventHandler(BindWaitingAxis);
        }
        break;
    case Kind::AxisClear:
        for (int slot = 0; slot < 2; ++slot) {
            InputLogical::SetAxisSource(c.index, slot, 0);
            InputLogical::SetAxisNegate(c.index, slot, false);
        }
        RefreshAxis(c.index);
        break;
    case Kind::AxisReverse:
        InputLogical::SetAxisNegate(c.index, c.slot, !InputLogical::GetAxisNegate(c.index, c.slot));
        RefreshAxis(c.index);
        break;
    case Kind::AxisScale:
        if (auto* item =
                KedoCast<VarSys::VarItemInteger>(VarSys::FindVarItem(AxisPath(c.index, "scale").c_str())))
            InputLogical::SetAxisScale(c.index, 0.1f * static_cast<float>(item->GetInteger()));
        break;
    case Kind::ButtonBind:
        if (!InputLogical::GetButtonSource(c.index, 0) || !InputLogical::GetButtonSource(c.index, 1)) {
            gWaitingButton = c.index;
            Input::SetButtonEventHandler(BindWaitingButton);
        }
        break;
    case Kind::ButtonClear:
        for (int slot = 0; slot < 2; ++slot) {
            InputLogical::SetButtonSource(c.index, slot, 0);
            InputLogical::SetButtonNegate(c.index, slot, false);
        }
        RefreshButton(c.index);
        break;
    case Kind::Load:
        LoadBindings();
        InputControlField_Refresh();
        break;
    case Kind::Save:
        write_mapping_table();
        break;
    }
}

// ---- Hidden sequence ----------------------------------------------------------------------------

void CheckSequence() {
    struct Bit {
        uint16_t bit;
        int offset;
    };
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
    if (mask == gSequenceLastMask) return;
    gSequenceLastMask = mask;
    if (mask == kSequence[gSequenceStep]) {
        if (++gSequenceStep < static_cast<int>(std::size(kSequence))) return;
        gSequenceStep = 0;
        gMusicFlag = !gMusicFlag;
        MusicController* music =
            SoundEngine::sInstance ? SoundEngine::sInstance->GetMusicController() : nullptr;
        if (!music) return;
        music->Stop();
        if (gMusicFlag) {
            music->SetLooping(true);
            music->Play("WumWumSong");
        }
    } else if (mask != 0) {
        gSequenceStep = 0;
    }
}

void ClearControls() {
    std::memset(static_cast<void*>(user_controls), 0, sizeof(user_controls));
    std::memset(command_controls, 0, sizeof(command_controls));
    std::memset(eye_controls, 0, sizeof(eye_controls));
}

} // namespace

void ReadInputNames() {
    ProcessConfig("inputnames.cfg", InputNameHandler, true);
}

void FirstInputs() {
    gCommands.clear();
    ReadInputNames();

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
        const DiscreteControl& c = kDiscreteControls[button];
        InputLogical::SetButtonName(button, c.name);
        InputLogical::SetButtonMask(button, c.mask);
        InputLogical::SetButtonTarget(button, c.target);
        InputLogical::SetButtonDebounce(button, c.debounce);
    }

    FlushInputs();

    VarSys::RegisterHandler(kScope, InputControlField_Process, VarSys::kCallBack);
    VarSys::CreateString(kFileVariable, "input_pad.cfg", 0);
    AddCommand(VarSys::CreateCmd("inputbind.load", 0), Kind::Load, 0, 0);
    AddCommand(VarSys::CreateCmd("inputbind.save", 0), Kind::Save, 0, 0);

    LoadBindings();

    InputControlField_Init();
    InputControlField_Refresh();
}

void NextInputs(float dt) {
    Input::Update();
    if (dt < 0.0001f) return;
    Input::Query(dt, analog_value, discrete_value);
    TRCManager::UpdatePads(discrete_value);
    CheckSequence();
    if (inputs_enabled) {
        InputLogical::Update(dt, Input::IsCursorVisible() ? 1 : 0, analog_value, discrete_value);
    } else {
        InputLogical::Clear();
        ClearControls();
    }
    Input::UpdateForce(dt);
}

void EnableInputs() {
    inputs_enabled = true;
}

void DisableInputs() {
    inputs_enabled = false;
}

void FlushInputs() {
    Input::Reset();
    std::fill(std::begin(analog_value), std::end(analog_value), 0.0f);
    std::fill(std::begin(discrete_value), std::end(discrete_value), false);
    TRCManager::UpdatePads(discrete_value);
}

void LastInputs() {
    VarSys::DeleteItem(kScope);
    gCommands.clear();
    ClearControls();
    inputs_enabled = true;
    gWaitingAxis = 0;
    gWaitingButton = 0;
    Input::SetAxisEventHandler(nullptr);
    Input::SetButtonEventHandler(nullptr);
    TRCManager::UpdatePads(nullptr);
    InputLogical::Done();
}

void InputControlField_Process(unsigned int crc) {
    if (gRefreshing) return;
    for (const Command& c : gCommands) {
        if (c.id != crc) continue;
        // The handler may replace the table (a load); run a copy.
        const Command command = c;
        RunCommand(command);
        return;
    }
}

bool InputMusicFlag() {
    return gMusicFlag;
}
