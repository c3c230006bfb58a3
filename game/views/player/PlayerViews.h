// The player views as a whole: the library of the views that read units (forward, cockpit, chase,
// constrain, the game camera's tick and the drawing of a view) registers itself into the view
// manager, the game camera and the game's phase hooks, which live below the object model.
#pragma once

class GameObject;
class KedoObject;
struct SIM_CONTROLS;

class PlayerViews {
public:
    // What the views read from the main loop's input mapping and frame. Any entry may be null.
    struct Inputs {
        const SIM_CONTROLS* controls = nullptr; // the four players' controls
        // The nine camera buttons: pitch plus, minus, reset; yaw plus, minus, reset; zoom factor
        // plus, minus, reset.
        const bool* eyeControls = nullptr;
        const bool* discreteValues = nullptr; // the device's buttons, by entry
        int discreteCount = 0;
        const float* analogValues = nullptr; // the device's axes, by entry
        int analogCount = 0;
        // The input mapping's switch, and the drop of what is held or pending.
        void (*enableInputs)() = nullptr;
        void (*disableInputs)() = nullptr;
        void (*flushInputs)() = nullptr;
        bool (*interfaceOn)() = nullptr;
        const bool* showSafeFrame = nullptr;
        float (*timeScale)() = nullptr;
    };

    // Registers everything; safe to call again.
    static void Install(const Inputs& inputs);
    // Registers the view kinds with the view manager, in its table's order.
    static void RegisterViews();

    // Whether camera button 0..8 is held, and device button `entry`.
    static bool EyeControl(int index);
    static bool Discrete(int entry);
    static float Analog(int entry);
    // The unit's eye point: the node its class names, or the unit itself.
    static const KedoObject* EyePoint(const GameObject* unit);
    // The controls of a player, or null.
    static const SIM_CONTROLS* Controls(int player);

    static Inputs sInputs;
};
