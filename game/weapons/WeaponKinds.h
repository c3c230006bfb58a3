// The weapon and ordnance kinds' prototypes and what start-up registers for them.
#pragma once

class WeaponKinds {
public:
    // Keeps every weapon and ordnance kind's prototype (and the registration it makes under its
    // label) in the program, since class files find them by label alone, and lets power-ups reach
    // the weapons. Called at start-up.
    static void Install();
};
