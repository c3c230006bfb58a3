// The driven unit kinds' prototypes and what the main loop registers for them.
#pragma once

class UnitKinds {
public:
    // Keeps every unit kind's prototype (and the registration it makes under its label) in the
    // program: class files find them by label alone, so nothing else names them; the object trace
    // shows their turrets. Called at start-up.
    static void Install();
};
