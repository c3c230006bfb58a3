#pragma once

// The views of the view manager.
enum VIEW_ID : int {
    VIEW_COCKPIT = 0,
    VIEW_FORWARD = 1,
    VIEW_MULTIPLAYER = 4,
    VIEW_CINEMATIC = 7,
    VIEW_FREE = 11,
    VIEW_ESCAPE = 15,
    VIEW_STATISTICS = 17,
    VIEW_OVERLAY = 18,
    VIEW_COUNT = 19,
};
