// Pad reading, device axes and buttons, events, the frame query and the rumble queues.
#include "platform/input/Input.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoJournal.h"

// Turns pad readings into numbered device axes and latched buttons, and runs the rumble motors
// from a short list of pulses per pad. Update passes the frame's reading through the journal,
// stores axis values, compares the buttons with padState and offers changes to the handlers; Query
// then hands the result out and consumes the latches, so Update belongs before Query in a frame.
// Names are held as CRCs and searched through two sorted tables rebuilt on demand. Rumble runs
// apart from this: StartForce adds pulses and UpdateForce counts them down. The state is static,
// so all callers share it.
host::pad::Status Input::padState[kPadCount];
uint32_t Input::axisName[kAxisCount];
int32_t Input::axisValue[kAxisCount];
uint32_t Input::buttonName[kButtonCount];
// Set by a press and read by Query. A release does not zero it but raises buttonClear, so a press
// and release between two queries is still reported once.
uint8_t Input::buttonValue[kButtonCount];
uint8_t Input::buttonClear[kButtonCount];
// Seconds left for each pulse, counted down by UpdateForce, not a point in time. Only the first
// endCount[pad] slots are live.
float Input::endTime[kPadCount][kMaxForces];
uint8_t Input::endHard[kPadCount][kMaxForces];
int32_t Input::endCount[kPadCount];
bool Input::global_force_enable = true;
bool Input::force_enable[kPadCount] = {true, true, true, true};
bool Input::sysInit = false;
bool Input::showCursor = false;
Input::AxisHandler Input::axisHandler = nullptr;
Input::ButtonHandler Input::buttonHandler = nullptr;
int Input::screenSize[2];
int Input::mousePos[2];

namespace {

// Four pads at 12 bytes make a journal record of 48 bytes per frame. PackStatus and UnpackStatus
// must agree on every offset.
constexpr int kStatusBytes = 12;

// The journal holds the four readings as the console lays them out: buttons (big-endian), the
// four stick bytes, the four trigger and analog bytes, the error byte and one pad byte.
void PackStatus(const host::pad::Status (&status)[Input::kPadCount], uint8_t* out) {
    for (int p = 0; p < Input::kPadCount; ++p) {
        const host::pad::Status& s = status[p];
        uint8_t* b = out + p * kStatusBytes;
        b[0] = static_cast<uint8_t>(s.button >> 8);
        b[1] = static_cast<uint8_t>(s.button);
        b[2] = static_cast<uint8_t>(s.stickX);
        b[3] = static_cast<uint8_t>(s.stickY);
        b[4] = static_cast<uint8_t>(s.substickX);
        b[5] = static_cast<uint8_t>(s.substickY);
        b[6] = s.triggerL;
        b[7] = s.triggerR;
        b[8] = s.analogA;
        b[9] = s.analogB;
        b[10] = static_cast<uint8_t>(s.err);
        b[11] = 0;
    }
}

void UnpackStatus(const uint8_t* in, host::pad::Status (&status)[Input::kPadCount]) {
    for (int p = 0; p < Input::kPadCount; ++p) {
        const uint8_t* b = in + p * kStatusBytes;
        host::pad::Status& s = status[p];
        s.button = static_cast<uint16_t>((b[0] << 8) | b[1]);
        // The cast back to int8_t restores the sign: a stick at -5 is stored as 251 and returns as
        // -5.
        s.stickX = static_cast<int8_t>(b[2]);
        s.stickY = static_cast<int8_t>(b[3]);
        s.substickX = static_cast<int8_t>(b[4]);
        s.substickY = static_cast<int8_t>(b[5]);
        s.triggerL = b[6];
        s.triggerR = b[7];
        s.analogA = b[8];
        s.analogB = b[9];
        s.err = static_cast<int8_t>(b[10]);
    }
}

// Integer division truncating toward 0, then the clamp to one unit.
int32_t AxisFrom(int raw, int range) {
    // The product is taken before the division to keep the fraction. With a range of 100, raw 33
    // gives 540672 / 100 = 5406, raw -33 gives -5406, and raw 150 is held at 16384.
    return std::clamp(raw * Input::kAxisUnit / range, -Input::kAxisUnit, Input::kAxisUnit);
}

// Pad buttons in the order their changes are examined, with their offset in the pad's block.
struct ButtonBit {
    uint16_t bit;
    int offset;
};
constexpr ButtonBit kPadButtons[] = {
    {host::pad::kButtonLeft, Input::kButtonLeft}, {host::pad::kButtonRight, Input::kButtonRight},
    {host::pad::kButtonDown, Input::kButtonDown}, {host::pad::kButtonUp, Input::kButtonUp},
    {host::pad::kTriggerZ, Input::kButtonZ},      {host::pad::kTriggerL, Input::kButtonL},
    {host::pad::kTriggerR, Input::kButtonR},      {host::pad::kButtonA, Input::kButtonA},
    {host::pad::kButtonB, Input::kButtonB},       {host::pad::kButtonX, Input::kButtonX},
    {host::pad::kButtonY, Input::kButtonY},       {host::pad::kButtonStart, Input::kButtonStart},
};

bool ValidPad(int pad) {
    return pad >= 0 && pad < Input::kPadCount;
}

// The named entries sorted by name CRC, then index, so that a name finds the lowest entry that
// has it without a walk through every key, pointer and pad entry: binding files look names up by
// the hundred. Rebuilt on the first look-up after a name changes.
template <int N>
struct NameLookup {
    struct Entry {
        uint32_t crc;
        int index;
    };
    // Only the first count entries are meaningful, and only while valid is true. Whatever writes
    // the name array must clear valid, or Find keeps answering from the old names.
    Entry entries[N];
    int count = 0;
    bool valid = false;

    int Find(const uint32_t (&names)[N], uint32_t crc) {
        if (!valid) {
            count = 0;
            // Entry 0 is left out because 0 is the answer for no match. It can be given a name but
            // is not found by it.
            for (int i = 1; i < N; ++i)
                if (names[i]) entries[count++] = Entry{names[i], i};
            // The index breaks ties: if entries 7 and 3 share a CRC, 3 sorts first and the search
            // below lands on it.
            std::sort(entries, entries + count, [](const Entry& a, const Entry& b) {
                return a.crc != b.crc ? a.crc < b.crc : a.index < b.index;
            });
            valid = true;
        }
        const Entry* begin = entries;
        const Entry* end = entries + count;
        const Entry* e =
            std::lower_bound(begin, end, crc, [](const Entry& a, uint32_t c) { return a.crc < c; });
        // The search stops at the first CRC not below the wanted one, which may be a larger one or
        // the end, so both are tested.
        return e != end && e->crc == crc ? e->index : 0;
    }
};

NameLookup<Input::kButtonCount> buttonLookup;
NameLookup<Input::kAxisCount> axisLookup;

} // namespace

// The handlers, padState and the rumble queues keep their contents across this call.
void Input::Init(unsigned, unsigned, unsigned width, unsigned height) {
    screenSize[0] = static_cast<int>(width);
    screenSize[1] = static_cast<int>(height);
    showCursor = true;
    std::memset(axisName, 0, sizeof(axisName));
    std::memset(axisValue, 0, sizeof(axisValue));
    std::memset(buttonName, 0, sizeof(buttonName));
    std::memset(buttonValue, 0, sizeof(buttonValue));
    std::memset(buttonClear, 0, sizeof(buttonClear));
    // The names were just zeroed, so entries sorted earlier would still find them.
    buttonLookup.valid = false;
    axisLookup.valid = false;
    sysInit = true;
}

void Input::Done() {
    if (sysInit) sysInit = false;
}

void Input::Update() {
    host::pad::Status status[kPadCount];
    uint8_t block[kPadCount * kStatusBytes] = {};
    if (KedoJournal::NotPlaying()) {
        host::pad::Read(status);
        host::pad::Clamp(status);
        PackStatus(status, block);
    }
    // The block goes through the journal in both modes and is unpacked afterwards, so live and
    // played frames take the same path from here. During playback the pads are not read and the
    // block goes in as zeros.
    KedoJournal::Record(block, sizeof(block));
    UnpackStatus(block, status);

    uint32_t resetMask = 0;
    for (int p = 0; p < kPadCount; ++p) {
        const host::pad::Status& s = status[p];
        // A missing controller is noted for the reset but its reading is still processed, so held
        // buttons whose bits are now 0 get their release. Any other error skips the pad, which
        // keeps its axes, latches and padState from the last accepted reading.
        if (s.err == host::pad::kErrNoController)
            resetMask |= host::pad::ChannelBit(p);
        else if (s.err != host::pad::kErrNone)
            continue;

        const int axis0 = PadAxisIndex(p, 0);
        struct AxisValue {
            int offset;
            int32_t value;
        };
        // The trigger difference is computed in int and can go negative: R 20 and L 50 give -30
        // before scaling.
        const AxisValue axes[] = {
            {kStickX, AxisFrom(s.stickX, host::pad::kStickRange)},
            {kStickY, -AxisFrom(s.stickY, host::pad::kStickRange)},
            {kSubstickX, AxisFrom(s.substickX, host::pad::kSubstickRange)},
            {kSubstickY, -AxisFrom(s.substickY, host::pad::kSubstickRange)},
            {kTriggerL, AxisFrom(s.triggerL, host::pad::kTriggerRange)},
            {kTriggerR, AxisFrom(s.triggerR, host::pad::kTriggerRange)},
            {kTriggerDiff, AxisFrom(s.triggerR - s.triggerL, host::pad::kTriggerRange)},
        };
        for (const AxisValue& a : axes) {
            axisValue[axis0 + a.offset] = a.value;
            // Called for all seven axes of each processed reading, changed or not; its return
            // value is not used.
            if (axisHandler) axisHandler(axis0 + a.offset, a.value);
        }

        for (const ButtonBit& b : kPadButtons) {
            const bool pressed = (s.button & b.bit) != 0;
            if (pressed == ((padState[p].button & b.bit) != 0)) continue;
            const int index = PadButtonIndex(p, b.offset);
            // The handler sees the change first. If it returns true, neither latch is touched and
            // Query does not show this change.
            if (buttonHandler && buttonHandler(index, pressed)) continue;
            if (pressed)
                buttonValue[index] = 1;
            else
                buttonClear[index] = 1;
        }
        // Stored even when a handler took the change; otherwise the same change would be raised
        // again on the next frame.
        padState[p] = s;
    }
    if (resetMask) host::pad::Reset(resetMask);
}

void Input::Query(float dt, float* axes, bool* buttons) {
    constexpr float kScale = 1.0f / kAxisUnit;
    axes[0] = 0.0f;
    for (int i = 1; i < kFirstPadAxis; ++i) {
        // Pointer movement becomes a rate by dividing by dt: a value of 512 with dt 0.5 gives 512
        // / 16384 * 32 / 0.5 = 2. A dt of 0 or less gives 0, and the movement is dropped all the
        // same.
        axes[i] = dt > 0.0f ? axisValue[i] * kScale * 32.0f / dt : 0.0f;
        axisValue[i] = 0;
    }
    // Pad axes are positions, not movements, so they are not zeroed after reading.
    for (int i = kFirstPadAxis; i < kAxisCount; ++i) axes[i] = axisValue[i] * kScale;
    for (int i = 0; i < kButtonCount; ++i) {
        buttons[i] = buttonValue[i] != 0;
        // A tap has value 1 and clear 1 here: it was reported as true just above and becomes 0 for
        // the next query. A button held with no release keeps its 1.
        buttonValue[i] = buttonValue[i] && !buttonClear[i];
        buttonClear[i] = 0;
    }
}

// padState stays, so a button held across the reset raises no new press until it is let go and
// pressed again. Pad axes fill again on the next accepted reading.
void Input::Reset() {
    std::memset(axisValue, 0, sizeof(axisValue));
    std::memset(buttonValue, 0, sizeof(buttonValue));
    std::memset(buttonClear, 0, sizeof(buttonClear));
}

void Input::SetButtonEventHandler(ButtonHandler handler) {
    buttonHandler = handler;
}

void Input::SetAxisEventHandler(AxisHandler handler) {
    axisHandler = handler;
}

int Input::GetButtonIndex(const char* name) {
    const uint32_t crc = CalcLowerCRC(name, 0);
    // Unnamed entries hold 0: an empty name must not find them.
    return crc ? buttonLookup.Find(buttonName, crc) : 0;
}

int Input::GetAxisIndex(const char* name) {
    const uint32_t crc = CalcLowerCRC(name, 0);
    // Unnamed entries hold 0: an empty name must not find them.
    return crc ? axisLookup.Find(axisName, crc) : 0;
}

void Input::SetButtonName(int index, const char* name) {
    if (index < 0 || index >= kButtonCount) return;
    buttonName[index] = CalcStrCRC(name, 0);
    buttonLookup.valid = false;
}

void Input::SetAxisName(int index, const char* name) {
    if (index < 0 || index >= kAxisCount) return;
    axisName[index] = CalcStrCRC(name, 0);
    axisLookup.valid = false;
}

// Only the CRC is stored, so the text has to come back through InvertCRC.
const char* Input::GetButtonName(int index) {
    return index >= 0 && index < kButtonCount ? InvertCRC(buttonName[index]) : nullptr;
}

const char* Input::GetAxisName(int index) {
    return index >= 0 && index < kAxisCount ? InvertCRC(axisName[index]) : nullptr;
}

// Answers from the last accepted reading; a reading skipped for another error does not change it.
bool Input::IsStickConnected(int pad) {
    return ValidPad(pad) && padState[pad].err != host::pad::kErrNoController;
}

void Input::ShowCursor(bool show) {
    showCursor = show;
}

bool Input::IsCursorVisible() {
    return showCursor;
}

const int* Input::MousePos() {
    return mousePos;
}

const int* Input::ScreenSize() {
    return screenSize;
}

// Integer halves: a width of 641 gives 320. The returned pointer is to the shared position itself,
// not a copy.
const int* Input::CenterMouse() {
    mousePos[0] = screenSize[0] / 2;
    mousePos[1] = screenSize[1] / 2;
    return mousePos;
}

void Input::StartForce(int pad, float seconds, bool hard) {
    // A pulse beyond the sixteenth pending one is dropped, as is one for a pad whose rumble is
    // off.
    if (!ValidPad(pad) || !global_force_enable || !force_enable[pad] || endCount[pad] >= kMaxForces) return;
    // The motor is switched on only for the first pulse; later ones overlap it and just keep it
    // running longer if they outlast it.
    if (endCount[pad] == 0) host::pad::ControlMotor(pad, host::pad::kMotorRumble);
    endTime[pad][endCount[pad]] = seconds;
    endHard[pad][endCount[pad]] = hard ? 1 : 0;
    ++endCount[pad];
}

void Input::UpdateForce(float dt) {
    if (!global_force_enable) return;
    for (int p = 0; p < kPadCount; ++p) {
        if (!force_enable[p]) continue;
        // The index advances only past pulses that survive. With 0.1, 0.5 and 0.3 left and dt 0.2,
        // slot 0 ends, takes the 0.3 and is examined again, leaving about 0.1 and 0.3.
        for (int i = 0; i < endCount[p];) {
            endTime[p][i] -= dt;
            if (endTime[p][i] > 0.0f) {
                ++i;
                continue;
            }
            const bool hard = endHard[p][i] != 0;
            --endCount[p];
            // The motor stops only when no pulse is left, and the last one to end decides between
            // the hard and the normal stop.
            if (endCount[p] == 0)
                host::pad::ControlMotor(p, hard ? host::pad::kMotorStopHard : host::pad::kMotorStop);
            // The last pending pulse, not yet visited, fills the slot and is examined next.
            if (i < endCount[p]) {
                endTime[p][i] = endTime[p][endCount[p]];
                endHard[p][i] = endHard[p][endCount[p]];
            }
        }
    }
}

void Input::EnableForce(int pad, bool on) {
    if (!ValidPad(pad)) return;
    force_enable[pad] = on;
    if (!on) {
        host::pad::ControlMotor(pad, host::pad::kMotorStop);
        // Pending pulses are dropped, not paused. The zero count also makes the next StartForce
        // switch the motor on again.
        endCount[pad] = 0;
    }
}

// The per-pad switches are left alone, so a pad disabled on its own stays off when this is turned
// back on.
void Input::GlobalEnableForce(bool on) {
    global_force_enable = on;
    if (!on) ClearForce();
}

void Input::ClearForce() {
    for (int p = 0; p < kPadCount; ++p) {
        endCount[p] = 0;
        host::pad::ControlMotor(p, host::pad::kMotorStop);
    }
}

int32_t Input::GetAxisValue(int index) {
    return index >= 0 && index < kAxisCount ? axisValue[index] : 0;
}

int Input::GetForceCount(int pad) {
    return ValidPad(pad) ? endCount[pad] : 0;
}
