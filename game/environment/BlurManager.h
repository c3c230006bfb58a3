// The screen blur effect. (Stand-in: the last timed blur asked for is recorded and the requests
// counted; nothing is drawn.)
#pragma once

class KedoCamera;

class BlurManager {
public:
    // Starts a blur that runs for a while and ends by itself; the three times and the kind are the
    // effect's own.
    static void TimedBlur(float a, float b, float c, int kind) {
        ++requests;
        last[0] = a;
        last[1] = b;
        last[2] = c;
        lastKind = kind;
    }
    // Draws the blur over a view's frame.
    static void Render(KedoCamera*) {}
    static inline int requests = 0;
    static inline float last[3] = {};
    static inline int lastKind = 0;
};
