// Logical axes and buttons fed by device sources.
#include "platform/input/InputLogical.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KedoCRC.h"
#include "platform/input/Input.h"

// Maps device axes and buttons onto game variables through two tables of records, each with two
// source slots. Init allocates the tables, the setters bind names, masks, targets and sources, and
// Update evaluates the records of the current mode and writes through their target pointers.
// Before Init and after Done the counts are 0, so setters do nothing and getters return their
// defaults. Targets are not owned: each variable must outlive its binding or be unbound with a
// null target.
int32_t InputLogical::axisCount = 0;
InputLogical::Axis* InputLogical::axisList = nullptr;
int32_t InputLogical::buttonCount = 0;
InputLogical::Button* InputLogical::buttonList = nullptr;

namespace {

bool ValidSlot(int slot) {
    return slot == 0 || slot == 1;
}

// Device indices outside Input's arrays read as the unbound source.
float DeviceAxis(const float* axes, int index) {
    // Index 0 means unbound, so device entry 0 is not read even though it exists.
    return index > 0 && index < Input::kAxisCount ? axes[index] : 0.0f;
}

bool DeviceButton(const bool* buttons, int index) {
    return index > 0 && index < Input::kButtonCount && buttons[index];
}

} // namespace

void InputLogical::Init(int axes, int buttons) {
    // Frees tables from an earlier Init, so calling it again starts over and loses all bindings.
    Done();
    axisCount = std::max(axes, 0);
    buttonCount = std::max(buttons, 0);
    axisList = new Axis[axisCount]();
    buttonList = new Button[buttonCount]();
}

// Deleting null does nothing, so a second call is harmless.
void InputLogical::Done() {
    delete[] axisList;
    delete[] buttonList;
    axisList = nullptr;
    buttonList = nullptr;
    axisCount = 0;
    buttonCount = 0;
}

void InputLogical::Erase() {
    for (int i = 0; i < axisCount; ++i) {
        Axis& a = axisList[i];
        for (int j = 0; j < 2; ++j) {
            a.source[j] = 0;
            a.minus[j] = 0;
            a.plus[j] = 0;
            // A multiplier of 0, not 1, mutes the analog source until SetAxisNegate is called,
            // with either value. The plus and minus buttons work without it.
            a.negate[j] = 0.0f;
            a.last[j] = 0.0f;
        }
        a.scale = 1.0f;
    }
    // The debounce setting is not touched here and carries over to the next binding.
    for (int i = 0; i < buttonCount; ++i) {
        Button& b = buttonList[i];
        for (int j = 0; j < 2; ++j) {
            b.source[j] = 0;
            b.negate[j] = 0;
            b.previous[j] = 0;
        }
    }
}

// After this a debounced button that is still held counts as a new press, and an axis away from 0
// writes its target again. An axis at 0 matches the cleared value and writes nothing.
void InputLogical::Clear() {
    for (int i = 0; i < axisCount; ++i) axisList[i].last[0] = axisList[i].last[1] = 0.0f;
    for (int i = 0; i < buttonCount; ++i) buttonList[i].previous[0] = buttonList[i].previous[1] = 0;
}

void InputLogical::Update(float, int mode, const float* axes, const bool* buttons) {
    // The mode is a bit number in a 32-bit mask, and shifting by a negative count or by 32 or more
    // is undefined. Mask 5 selects modes 0 and 2.
    if (mode < 0 || mode > 31) return;
    const uint32_t bit = 1u << mode;
    for (int i = 0; i < axisCount; ++i) {
        Axis& a = axisList[i];
        // A skipped record keeps its last values, so when its mode returns it is compared with
        // what it saw before.
        if (!(a.mask & bit)) continue;
        for (int j = 0; j < 2; ++j) {
            float v;
            // Buttons take precedence over the analog source, and the two together cancel to 0.
            // The negate multiplier applies to the analog source alone.
            if (DeviceButton(buttons, a.minus[j]))
                v = DeviceButton(buttons, a.plus[j]) ? 0.0f : -1.0f;
            else
                v = DeviceButton(buttons, a.plus[j]) ? 1.0f : a.negate[j] * DeviceAxis(axes, a.source[j]);
            // The compared value is the one before scaling, so a new scale reaches the target only
            // once the source changes. Without a change the target is left to other writers.
            if (v == a.last[j]) continue;
            a.last[j] = v;
            // Scaling comes before the clamp: 0.6 at scale 2 is 1.2 and is written as 1. The
            // change is recorded even with a null target, so a target bound later waits for the
            // next one.
            if (a.target) *a.target = std::clamp(v * a.scale, -1.0f, 1.0f);
        }
    }
    for (int i = 0; i < buttonCount; ++i) {
        Button& b = buttonList[i];
        if (!(b.mask & bit)) continue;
        bool out = false;
        for (int j = 0; j < 2; ++j) {
            // The inequality flips the reading when negate is set. A negated slot with no source
            // therefore reads as pressed.
            const bool s = DeviceButton(buttons, b.source[j]) != (b.negate[j] != 0);
            if (b.debounce) {
                out = out || (s && !b.previous[j]);
                // Kept up to date for both slots, whatever the other one reported. Each slot has
                // its own edge, so pressing one while the other is held gives a new true.
                b.previous[j] = s;
            } else {
                out = out || s;
            }
        }
        // Unlike an axis target, this is written on each matching update, false included.
        if (b.target) *b.target = out;
    }
}

// ---- Axes ---------------------------------------------------------------------------------------

InputLogical::Axis* InputLogical::AxisAt(int axis) {
    // Entry 0 is a usable record here and in Update; only the search by name leaves it out.
    return axis >= 0 && axis < axisCount ? &axisList[axis] : nullptr;
}

InputLogical::Button* InputLogical::ButtonAt(int button) {
    return button >= 0 && button < buttonCount ? &buttonList[button] : nullptr;
}

void InputLogical::SetAxisName(int axis, const char* name) {
    if (Axis* a = AxisAt(axis)) a->name = CalcStrCRC(name, 0);
}

const char* InputLogical::GetAxisName(int axis) {
    const Axis* a = AxisAt(axis);
    return a ? InvertCRC(a->name) : nullptr;
}

int InputLogical::GetAxisIndex(const char* name) {
    const uint32_t crc = CalcLowerCRC(name, 0);
    if (crc == 0) return 0; // unnamed entries
    // A plain walk, so the lowest index wins when a name is used twice.
    for (int i = 1; i < axisCount; ++i)
        if (axisList[i].name == crc) return i;
    return 0;
}

void InputLogical::SetAxisMask(int axis, uint32_t mask) {
    if (Axis* a = AxisAt(axis)) a->mask = mask;
}

void InputLogical::SetAxisTarget(int axis, float* target) {
    if (Axis* a = AxisAt(axis)) a->target = target;
}

void InputLogical::SetAxisSource(int axis, int slot, int source) {
    // The device index is stored unchecked; DeviceAxis turns one out of range into 0 when it is
    // read.
    if (Axis* a = AxisAt(axis); a && ValidSlot(slot)) a->source[slot] = source;
}

int InputLogical::GetAxisSource(int axis, int slot) {
    const Axis* a = AxisAt(axis);
    return a && ValidSlot(slot) ? a->source[slot] : 0;
}

void InputLogical::SetAxisPlus(int axis, int slot, int button) {
    if (Axis* a = AxisAt(axis); a && ValidSlot(slot)) a->plus[slot] = button;
}

int InputLogical::GetAxisPlus(int axis, int slot) {
    const Axis* a = AxisAt(axis);
    return a && ValidSlot(slot) ? a->plus[slot] : 0;
}

void InputLogical::SetAxisMinus(int axis, int slot, int button) {
    if (Axis* a = AxisAt(axis); a && ValidSlot(slot)) a->minus[slot] = button;
}

int InputLogical::GetAxisMinus(int axis, int slot) {
    const Axis* a = AxisAt(axis);
    return a && ValidSlot(slot) ? a->minus[slot] : 0;
}

void InputLogical::SetAxisNegate(int axis, int slot, bool negate) {
    if (Axis* a = AxisAt(axis); a && ValidSlot(slot)) a->negate[slot] = negate ? -1.0f : 1.0f;
}

bool InputLogical::GetAxisNegate(int axis, int slot) {
    const Axis* a = AxisAt(axis);
    // False covers both the plain multiplier 1 and the unset 0.
    return a && ValidSlot(slot) && a->negate[slot] < 0.0f;
}

void InputLogical::SetAxisScale(int axis, float scale) {
    if (Axis* a = AxisAt(axis)) a->scale = scale;
}

float InputLogical::GetAxisScale(int axis) {
    const Axis* a = AxisAt(axis);
    // A bad index gives 0, while an erased record gives 1.
    return a ? a->scale : 0.0f;
}

// ---- Buttons ------------------------------------------------------------------------------------

void InputLogical::SetButtonName(int button, const char* name) {
    if (Button* b = ButtonAt(button)) b->name = CalcStrCRC(name, 0);
}

const char* InputLogical::GetButtonName(int button) {
    const Button* b = ButtonAt(button);
    return b ? InvertCRC(b->name) : nullptr;
}

int InputLogical::GetButtonIndex(const char* name) {
    const uint32_t crc = CalcLowerCRC(name, 0);
    if (crc == 0) return 0; // unnamed entries
    for (int i = 1; i < buttonCount; ++i)
        if (buttonList[i].name == crc) return i;
    return 0;
}

void InputLogical::SetButtonMask(int button, uint32_t mask) {
    if (Button* b = ButtonAt(button)) b->mask = mask;
}

void InputLogical::SetButtonTarget(int button, bool* target) {
    if (Button* b = ButtonAt(button)) b->target = target;
}

void InputLogical::SetButtonSource(int button, int slot, int source) {
    if (Button* b = ButtonAt(button); b && ValidSlot(slot)) b->source[slot] = source;
}

int InputLogical::GetButtonSource(int button, int slot) {
    const Button* b = ButtonAt(button);
    return b && ValidSlot(slot) ? b->source[slot] : 0;
}

void InputLogical::SetButtonNegate(int button, int slot, bool negate) {
    if (Button* b = ButtonAt(button); b && ValidSlot(slot)) b->negate[slot] = negate ? 1 : 0;
}

bool InputLogical::GetButtonNegate(int button, int slot) {
    const Button* b = ButtonAt(button);
    return b && ValidSlot(slot) && b->negate[slot] != 0;
}

void InputLogical::SetButtonDebounce(int button, bool debounce) {
    // The previous flags are not reset here and are kept up only while debounce is on, so
    // switching it on during a hold can report that hold as a press.
    if (Button* b = ButtonAt(button)) b->debounce = debounce ? 1 : 0;
}
