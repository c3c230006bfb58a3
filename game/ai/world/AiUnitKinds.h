// The controller kinds unit classes name in their "aiProcess" key: "Offensive", "Flight" and
// "Stationary", registered with the controller loader at start-up.
#pragma once

class AiUnitKinds {
public:
    // Registers the three factories (a second call changes nothing).
    static void Install();
};
