// One player's controls for one frame, as the lock-step turn carries them.
#pragma once

struct SIM_CONTROLS {
    // -1..1
    float throttle;
    float strafe;
    float steer;
    float pitch;
    float look;
    float menu_x;
    float menu_y;
    bool fire_primary;
    bool fire_secondary;
    bool fire_special;
    bool zoom;
    bool squad_attack;
    bool squad_break;
    bool squad_regroup;
    bool squad_hold;
    bool target_lock;
    bool camera_toggle;
};
