// The cockpit view. (Stand-in: the zoom factor it is asked to show.)
#pragma once

class ViewCockpit {
public:
    // The zoom factor the view glides to; the player controller sets it every frame.
    static void SetZoom(float zoom) { curZoom = zoom; }

    static inline float curZoom = 1.0f;
};
