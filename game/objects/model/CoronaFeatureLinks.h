// Hands the lens-flare coronas the physics world's ray test and the unit the player's view follows
// (left out of the test, so a camera behind the player's own craft still sees the sun). Installed
// once at start-up.
#pragma once

class CoronaFeatureLinks {
public:
    static void Install();
};
