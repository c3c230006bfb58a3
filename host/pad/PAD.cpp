// The controller ports over SDL2's game controllers and the keyboard.
#include "host/pad/PAD.h"

#include <algorithm>
#include <cstdlib>

#include "host/os/OS.h"
#include "host/os/SdlLibrary.h"

namespace host::pad {

namespace {

// Raw full deflection delivered for a device: a little past dead zone plus range, so that the
// clamp's limit is reached before the device's own end stop.
constexpr int kStickRaw = kStickDeadZone + kStickRange + 6;
// With a dead zone of 10 and a range of 31 this comes to 47; the main stick's limit above is 56
// and the trigger's below is 180.
constexpr int kSubstickRaw = kSubstickDeadZone + kSubstickRange + 6;
constexpr int kTriggerRaw = kTriggerDeadZone + kTriggerRange + 10;
// A trigger pressed this far also closes its digital switch.
constexpr int kTriggerClick = kTriggerDeadZone + kTriggerRange;

// What stands behind one port, and what has been asked of it. controller and id are set and
// cleared together: a port without a controller has id -1.
struct Port {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    // While set, injection replaces the device's reading, and its err decides whether the port
    // counts as having a pad.
    bool injected = false;
    Status injection;
    bool notReady = false; // the read after a reset
    // The last command given, kept even when no controller is there to carry it out.
    uint32_t motor = kMotorStop;
    int resets = 0;
    int recalibrations = 0;
    int8_t centre[4] = {}; // stick, substick: taken by Recalibrate
};

// useSdl records what StartDevices was asked for and stays true when SDL fails to start; sdlUp
// says that the controller subsystem really runs. Ports read as idle pads only when useSdl is
// false.
struct PadState {
    bool useSdl = false;
    bool sdlUp = false;
    int joystickCount = -1; // at the last scan
    bool recalibrateRefused = false;
    bool resetButton = false;
    ReadHook readHook = nullptr;
    Port ports[kMaxControllers];
};

PadState state;

// SDL, loaded: its calls are made only for open controllers, with the controller subsystem up,
// or for the keyboard once StartDevices has loaded it.
const host::os::SdlLibrary& Sdl() {
    // Dereferenced without a check, so a caller must already know that the library loaded.
    return *host::os::SdlLibrary::Get();
}

// Maps a full axis onto -full..full, multiplying first so the division does not lose the small
// values. With full 56, 16384 gives 28, 32767 gives 56 and -32768 gives -56; the division
// truncates towards zero, so tiny deflections read 0.
int8_t Scale(int value, int full) {
    // value is -32768..32767
    const int v = value * full / 32767;
    return static_cast<int8_t>(std::clamp(v, -127, 127));
}

// A negative value counts as released. 16384 gives 90 and 32767 gives 180, which fits the unsigned
// byte.
uint8_t ScaleTrigger(int value) {
    const int v = std::max(value, 0) * kTriggerRaw / 32767;
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Makes no SDL call for a free port, so StopDevices can run it over all ports even when SDL was
// not loaded.
void CloseController(Port& port) {
    if (port.controller) Sdl().SDL_GameControllerClose(port.controller);
    port.controller = nullptr;
    port.id = -1;
}

// Compares instance ids, which stay with a device while it is plugged; device indices shift as
// others come and go.
bool IsOpen(SDL_JoystickID id) {
    for (const Port& port : state.ports)
        if (port.controller && port.id == id) return true;
    return false;
}

// Drops unplugged controllers and opens new ones into the free ports, in port order.
void Rescan() {
    // Closing comes first, so a port freed here can be filled by the loop below in the same scan.
    for (Port& port : state.ports)
        if (port.controller && !Sdl().SDL_GameControllerGetAttached(port.controller)) CloseController(port);
    // The count includes joysticks that are not game controllers, because Read compares it with
    // the same SDL call. Counting only opened controllers would make a plain joystick force a scan
    // on every read.
    const int count = Sdl().SDL_NumJoysticks();
    state.joystickCount = count;
    for (int i = 0; i < count; ++i) {
        if (!Sdl().SDL_IsGameController(i) || IsOpen(Sdl().SDL_JoystickGetDeviceInstanceID(i))) continue;
        // The lowest free port wins: with ports 0 and 2 taken, a new controller goes to port 1.
        Port* free = nullptr;
        for (Port& port : state.ports)
            if (!port.controller) {
                free = &port;
                break;
            }
        if (!free) break;
        // A controller that fails to open leaves the port free for the next device in the list.
        if (SDL_GameController* controller = Sdl().SDL_GameControllerOpen(i)) {
            free->controller = controller;
            free->id = Sdl().SDL_JoystickInstanceID(Sdl().SDL_GameControllerGetJoystick(controller));
        }
    }
}

// Adds the controller's state to out, which should come in fresh: button bits are only ever set
// here, not cleared, and err is not touched. Sticks are scaled to raw units first and then shifted
// by the port's centre.
void ReadController(SDL_GameController* c, const Port& port, Status& out) {
    struct Map {
        SDL_GameControllerButton button;
        uint16_t bit;
    };
    // Z sits on the right shoulder. L and R are missing here because they follow from the analog
    // triggers below.
    static constexpr Map kButtons[] = {
        {SDL_CONTROLLER_BUTTON_A, kButtonA},
        {SDL_CONTROLLER_BUTTON_B, kButtonB},
        {SDL_CONTROLLER_BUTTON_X, kButtonX},
        {SDL_CONTROLLER_BUTTON_Y, kButtonY},
        {SDL_CONTROLLER_BUTTON_START, kButtonStart},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kTriggerZ},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kButtonUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kButtonDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kButtonLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kButtonRight},
    };
    for (const Map& m : kButtons)
        if (Sdl().SDL_GameControllerGetButton(c, m.button)) out.button |= m.bit;
    auto axis = [c](SDL_GameControllerAxis a) {
        return static_cast<int>(Sdl().SDL_GameControllerGetAxis(c, a));
    };
    // Subtracts the rest position in int, then clamps to fit the byte. A stick that rests at 4
    // reads 0 at rest and 52 at its raw end of 56.
    auto centred = [](int8_t v, int8_t centre) {
        return static_cast<int8_t>(std::clamp(v - centre, -127, 127));
    };
    // SDL's Y axes grow downwards; the console's grow upwards.
    out.stickX = centred(Scale(axis(SDL_CONTROLLER_AXIS_LEFTX), kStickRaw), port.centre[0]);
    // The extra -1 keeps the flipped value inside 16 bits: -32768 becomes 32767, where plain
    // negation would give 32768. At rest 0 becomes -1, which Scale truncates back to 0.
    out.stickY = centred(Scale(-axis(SDL_CONTROLLER_AXIS_LEFTY) - 1, kStickRaw), port.centre[1]);
    out.substickX = centred(Scale(axis(SDL_CONTROLLER_AXIS_RIGHTX), kSubstickRaw), port.centre[2]);
    out.substickY = centred(Scale(-axis(SDL_CONTROLLER_AXIS_RIGHTY) - 1, kSubstickRaw), port.centre[3]);
    out.triggerL = ScaleTrigger(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out.triggerR = ScaleTrigger(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // At 180 raw for full travel, the switch closes once SDL reports 30947 or more of 32767.
    if (out.triggerL >= kTriggerClick) out.button |= kTriggerL;
    if (out.triggerR >= kTriggerClick) out.button |= kTriggerR;
}

// Port 0's keyboard, added to whatever a controller on port 0 reports.
void ReadKeyboard(Status& out) {
    // useSdl can be true with the library not loaded; port 0 then stays an idle pad without error.
    if (!host::os::SdlLibrary::Get()) return;
    int count = 0;
    const Uint8* keys = Sdl().SDL_GetKeyboardState(&count);
    if (!keys) return;
    // The bound comes first, so a scancode beyond SDL's array reads as not held.
    auto held = [keys, count](SDL_Scancode code) { return code < count && keys[code] != 0; };
    struct Map {
        SDL_Scancode key;
        uint16_t bit;
    };
    static constexpr Map kButtons[] = {
        {SDL_SCANCODE_A, kButtonA},     {SDL_SCANCODE_B, kButtonB},    {SDL_SCANCODE_X, kButtonX},
        {SDL_SCANCODE_Y, kButtonY},     {SDL_SCANCODE_Z, kTriggerZ},   {SDL_SCANCODE_RETURN, kButtonStart},
        {SDL_SCANCODE_T, kButtonUp},    {SDL_SCANCODE_G, kButtonDown}, {SDL_SCANCODE_F, kButtonLeft},
        {SDL_SCANCODE_H, kButtonRight},
    };
    for (const Map& m : kButtons)
        if (held(m.key)) out.button |= m.bit;
    // One held key replaces the controller's axis with full deflection. Opposite keys cancel to 0,
    // which counts as no key, so the controller's value stays.
    auto direction = [&held](SDL_Scancode minus, SDL_Scancode plus, int full, int8_t current) {
        const int v = (held(plus) ? full : 0) - (held(minus) ? full : 0);
        return v != 0 ? static_cast<int8_t>(v) : current;
    };
    out.stickX = direction(SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, kStickRaw, out.stickX);
    out.stickY = direction(SDL_SCANCODE_DOWN, SDL_SCANCODE_UP, kStickRaw, out.stickY);
    out.substickX = direction(SDL_SCANCODE_J, SDL_SCANCODE_L, kSubstickRaw, out.substickX);
    out.substickY = direction(SDL_SCANCODE_K, SDL_SCANCODE_I, kSubstickRaw, out.substickY);
    // The analog value goes to 180, which Clamp turns into 150, and the digital bit is set with it
    // as for a controller pulled fully.
    if (held(SDL_SCANCODE_Q)) {
        out.triggerL = kTriggerRaw;
        out.button |= kTriggerL;
    }
    if (held(SDL_SCANCODE_E)) {
        out.triggerR = kTriggerRaw;
        out.button |= kTriggerR;
    }
}

// Whether the port has a pad behind it.
bool HasPad(int chan) {
    const Port& port = state.ports[chan];
    // An injected reading decides alone; errors other than kErrNoController still mean a pad is
    // there.
    if (port.injected) return port.injection.err != kErrNoController;
    if (!state.useSdl) return true;
    // Port 0 has the keyboard, matching Read, which does not report it as missing.
    return port.controller != nullptr || chan == 0;
}

// Shifts towards zero by the dead zone, then limits. With 10 and 40: 10 gives 0, 11 gives 1, 56
// gives 40 and -15 gives -5, so there is no jump at the dead zone's edge.
int8_t ClampAxis(int8_t value, int deadZone, int range) {
    const int v = value;
    if (v > deadZone) return static_cast<int8_t>(std::min(v - deadZone, range));
    if (v < -deadZone) return static_cast<int8_t>(std::max(v + deadZone, -range));
    return 0;
}

// 20 gives 0, 21 gives 1, and anything from 170 up gives 150.
uint8_t ClampTrigger(uint8_t value) {
    const int v = value;
    return static_cast<uint8_t>(v > kTriggerDeadZone ? std::min(v - kTriggerDeadZone, kTriggerRange) : 0);
}

bool ValidChannel(int chan) {
    return chan >= 0 && chan < kMaxControllers;
}

// SDL may have been shut down under us (the window's owner quits it at the end): the controllers
// went with it.
void CheckSdlAlive() {
    if (!state.sdlUp || Sdl().SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    // The pointers are dropped without closing, since SDL freed the controllers when it shut down.
    // useSdl stays true, so port 0 goes on as the keyboard's and the others report no controller.
    for (Port& port : state.ports) {
        port.controller = nullptr;
        port.id = -1;
    }
    state.sdlUp = false;
}

} // namespace

void Init() {}

// The hook runs before the ports are looked at, so what it injects counts in this same read.
// CheckSdlAlive must precede the SDL calls below, which would otherwise use controllers that are
// already gone.
uint32_t Read(Status status[kMaxControllers]) {
    host::os::PollInterrupts();
    if (state.readHook) state.readHook();
    CheckSdlAlive();
    if (state.sdlUp) {
        Sdl().SDL_GameControllerUpdate();
        // A changed count shows most plugging and unplugging. One controller pulled and another
        // plugged between two reads leaves the count equal, so the open ones are also tested for
        // being attached.
        if (Sdl().SDL_NumJoysticks() != state.joystickCount)
            Rescan();
        else
            for (const Port& port : state.ports)
                if (port.controller && !Sdl().SDL_GameControllerGetAttached(port.controller)) {
                    Rescan();
                    break;
                }
    }
    uint32_t answered = 0;
    for (int chan = 0; chan < kMaxControllers; ++chan) {
        Port& port = state.ports[chan];
        Status out;
        // A pending reset goes before everything, injection included, and is used up by this one
        // read. In headless mode no branch applies and the default Status stands for the idle pad.
        if (port.notReady) {
            out.err = kErrNotReady;
            port.notReady = false;
        } else if (port.injected) {
            out = port.injection;
        } else if (state.useSdl) {
            if (port.controller) ReadController(port.controller, port, out);
            if (chan == 0) ReadKeyboard(out);
            if (!port.controller && chan != 0) out.err = kErrNoController;
        }
        if (out.err == kErrNoController) {
            // A port without a pad reads all zero.
            out = Status();
            out.err = kErrNoController;
        }
        status[chan] = out;
        // Ports 0 and 2 alone answering give 0xA0000000; a not-ready port is left out.
        if (out.err == kErrNone) answered |= ChannelBit(chan);
    }
    return answered;
}

// Must run once per reading: a main stick at 56 becomes 40, and a second pass would take the dead
// zone off again and leave 30.
void Clamp(Status status[kMaxControllers]) {
    for (int chan = 0; chan < kMaxControllers; ++chan) {
        Status& s = status[chan];
        if (s.err != kErrNone) continue;
        s.stickX = ClampAxis(s.stickX, kStickDeadZone, kStickRange);
        s.stickY = ClampAxis(s.stickY, kStickDeadZone, kStickRange);
        s.substickX = ClampAxis(s.substickX, kSubstickDeadZone, kSubstickRange);
        s.substickY = ClampAxis(s.substickY, kSubstickDeadZone, kSubstickRange);
        s.triggerL = ClampTrigger(s.triggerL);
        s.triggerR = ClampTrigger(s.triggerR);
    }
}

bool Reset(uint32_t mask) {
    bool rescan = false;
    for (int chan = 0; chan < kMaxControllers; ++chan) {
        if (!(mask & ChannelBit(chan))) continue;
        Port& port = state.ports[chan];
        port.notReady = true;
        ++port.resets;
        port.motor = kMotorStop;
        if (port.controller && !Sdl().SDL_GameControllerGetAttached(port.controller)) CloseController(port);
        rescan = true;
    }
    // One scan after the loop, once all ports of the mask are dealt with; an empty mask scans
    // nothing.
    if (rescan && state.sdlUp) Rescan();
    return true;
}

bool Recalibrate(uint32_t mask) {
    if (state.recalibrateRefused) return false;
    // All ports are checked before any is changed, so a refused call leaves every centre and
    // counter as it was.
    for (int chan = 0; chan < kMaxControllers; ++chan)
        if ((mask & ChannelBit(chan)) && !HasPad(chan)) return false;
    for (int chan = 0; chan < kMaxControllers; ++chan) {
        if (!(mask & ChannelBit(chan))) continue;
        Port& port = state.ports[chan];
        ++port.recalibrations;
        if (port.controller) {
            // ReadController subtracts the centre, so it must be zero while measuring. With an old
            // centre of 4 and the stick still resting at 4, the reading would be 0 and the
            // correction would be lost.
            const int8_t zero[4] = {};
            std::copy(zero, zero + 4, port.centre);
            Status now;
            ReadController(port.controller, port, now);
            port.centre[0] = now.stickX;
            port.centre[1] = now.stickY;
            port.centre[2] = now.substickX;
            port.centre[3] = now.substickY;
        }
    }
    return true;
}

void ControlMotor(int32_t chan, uint32_t command) {
    if (!ValidChannel(chan)) return;
    Port& port = state.ports[chan];
    port.motor = command;
    if (!port.controller) return;
    // The last argument is a duration in milliseconds, about 65 seconds. Any command other than
    // kMotorRumble, kMotorStopHard included, takes the stopping branch.
    if (command == kMotorRumble)
        Sdl().SDL_GameControllerRumble(port.controller, 0xC000, 0xC000, 0xFFFF);
    else
        Sdl().SDL_GameControllerRumble(port.controller, 0, 0, 0);
}

bool GetResetButtonState() {
    return state.resetButton;
}

void SetResetButtonState(bool pressed) {
    state.resetButton = pressed;
}

// Stops first, so a repeated start does not hold the subsystem twice. useSdl is set before
// anything can fail: after a failure ports 1 to 3 then report no controller instead of posing as
// idle pads.
void StartDevices(bool useSdl) {
    StopDevices();
    state.useSdl = useSdl;
    if (!useSdl) return;
    if (!host::os::SdlLibrary::Get()) {
        host::os::Report("PAD: no game controllers and no keyboard (%s)\n",
                         host::os::SdlLibrary::LoadFailure().c_str());
        return;
    }
    if (Sdl().SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        host::os::Report("PAD: no game controllers (%s); keyboard only\n", Sdl().SDL_GetError());
        return;
    }
    state.sdlUp = true;
    Rescan();
}

// Checks for a shutdown first, so that no freed controller is touched. Motors are stopped while
// the handles are still open, and the subsystem is released after the last close. Injections,
// counters and the hook stay.
void StopDevices() {
    CheckSdlAlive();
    for (Port& port : state.ports) {
        if (port.controller) Sdl().SDL_GameControllerRumble(port.controller, 0, 0, 0);
        CloseController(port);
    }
    if (state.sdlUp) Sdl().SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    state.sdlUp = false;
    state.useSdl = false;
    state.joystickCount = -1;
}

void SetReadHook(ReadHook hook) {
    state.readHook = hook;
}

void InjectStatus(int chan, const Status& status) {
    if (!ValidChannel(chan)) return;
    state.ports[chan].injected = true;
    state.ports[chan].injection = status;
}

void ClearInjection(int chan) {
    // The stored reading stays but is ignored until the next InjectStatus.
    if (ValidChannel(chan)) state.ports[chan].injected = false;
}

uint32_t MotorCommand(int chan) {
    return ValidChannel(chan) ? state.ports[chan].motor : kMotorStop;
}

int ResetCount(int chan) {
    return ValidChannel(chan) ? state.ports[chan].resets : 0;
}

int RecalibrateCount(int chan) {
    return ValidChannel(chan) ? state.ports[chan].recalibrations : 0;
}

void SetRecalibrateRefused(bool refused) {
    state.recalibrateRefused = refused;
}

void ResetForTests() {
    // Must come before the state is overwritten, which would lose the open controllers and the
    // record that the subsystem is held.
    StopDevices();
    state = PadState();
}

} // namespace host::pad
