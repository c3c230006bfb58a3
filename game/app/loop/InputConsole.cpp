// The input map's console scope, "inputbind": every control's bindings shown as console values,
// and its commands (bind from the next device moved, clear, reverse, scale, load, save).
#include "game/app/loop/InputMapParts.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/config/Console.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "platform/input/InputLogical.h"

namespace {

using inputmap::kAnalogControls;
using inputmap::kDiscreteControls;

constexpr const char* kScope = "inputbind";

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
        inputmap::LoadBindings();
        InputControlField_Refresh();
        break;
    case Kind::Save:
        inputmap::SaveBindings();
        break;
    }
}

} // namespace

namespace inputmap {

void StartConsole() {
    gCommands.clear();
    VarSys::RegisterHandler(kScope, InputControlField_Process, VarSys::kCallBack);
    VarSys::CreateString(kFileVariable, "input_pad.cfg", 0);
    AddCommand(VarSys::CreateCmd("inputbind.load", 0), Kind::Load, 0, 0);
    AddCommand(VarSys::CreateCmd("inputbind.save", 0), Kind::Save, 0, 0);
}

void AddControlFields() {
    InputControlField_Init();
    InputControlField_Refresh();
}

void StopConsole() {
    VarSys::DeleteItem(kScope);
    gCommands.clear();
    gWaitingAxis = 0;
    gWaitingButton = 0;
    Input::SetAxisEventHandler(nullptr);
    Input::SetButtonEventHandler(nullptr);
}

} // namespace inputmap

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
