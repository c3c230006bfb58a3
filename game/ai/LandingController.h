// The controller that lands a unit on a pad and takes it off again. (Stand-in: the type the
// controllers name; no landing runs yet.)
#pragma once

class LandingController {
public:
    // Whether a landing or take-off is running.
    bool IsActive() const { return false; }
};
