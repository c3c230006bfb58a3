// The game's logical controls: named logical axes writing a float and named logical buttons
// writing a bool, each fed by up to two device sources of Input, updated once per frame for the
// records whose mode mask matches.
#pragma once

#include <cstdint>

class InputLogical {
public:
    struct Axis {
        uint32_t name;
        uint32_t mask;
        float* target;
        int32_t source[2];
        int32_t minus[2];
        int32_t plus[2];
        float negate[2];
        float last[2];
        float scale;
    };
    struct Button {
        uint32_t name;
        uint32_t mask;
        bool* target;
        int32_t source[2];
        uint8_t negate[2];
        uint8_t previous[2];
        uint8_t debounce;
    };

    // Makes both tables with every field 0 (negate multipliers and scales too, until set).
    static void Init(int axes, int buttons);
    static void Done();
    // Unbinds every entry, keeping names, masks and targets (scale back to 1).
    static void Erase();
    // Resets the running state only.
    static void Clear();
    // Maps the device arrays (Input's layout) onto the targets of the records whose mask has bit
    // mode set; dt is unused.
    static void Update(float dt, int mode, const float* axes, const bool* buttons);

    static int GetAxisCount() { return axisCount; }
    static int GetButtonCount() { return buttonCount; }

    // Index and slot arguments outside the tables are ignored by setters and read as 0 / none by
    // getters.
    static void SetAxisName(int axis, const char* name);
    static const char* GetAxisName(int axis);
    static int GetAxisIndex(const char* name);
    static void SetAxisMask(int axis, uint32_t mask);
    static void SetAxisTarget(int axis, float* target);
    static void SetAxisSource(int axis, int slot, int source);
    static int GetAxisSource(int axis, int slot);
    static void SetAxisPlus(int axis, int slot, int button);
    static int GetAxisPlus(int axis, int slot);
    static void SetAxisMinus(int axis, int slot, int button);
    static int GetAxisMinus(int axis, int slot);
    static void SetAxisNegate(int axis, int slot, bool negate);
    static bool GetAxisNegate(int axis, int slot);
    static void SetAxisScale(int axis, float scale);
    static float GetAxisScale(int axis);

    static void SetButtonName(int button, const char* name);
    static const char* GetButtonName(int button);
    static int GetButtonIndex(const char* name);
    static void SetButtonMask(int button, uint32_t mask);
    static void SetButtonTarget(int button, bool* target);
    static void SetButtonSource(int button, int slot, int source);
    static int GetButtonSource(int button, int slot);
    static void SetButtonNegate(int button, int slot, bool negate);
    static bool GetButtonNegate(int button, int slot);
    static void SetButtonDebounce(int button, bool debounce);

private:
    static Axis* AxisAt(int axis);
    static Button* ButtonAt(int button);

    static int32_t axisCount;
    static Axis* axisList;
    static int32_t buttonCount;
    static Button* buttonList;
};
