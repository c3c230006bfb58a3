// The overlay view (view 18, "Overlay", layer 6): the scene from a camera raised 4 m, with the pad's
// cursor for the interface drawn over it. The camera is not lowered again when the view is left.
#pragma once

class ViewOverlay {
public:
    static constexpr float kRaise = 4.0f;

    static void Register();
    static void Enter();
    static void Process();
    static void Exit();
};
