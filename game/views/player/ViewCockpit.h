// The cockpit view: from the unit's eye point, with the unit's own model out of the scene.
#pragma once

class ViewCockpit {
public:
    static void Register();
    static void Init();
    static void Done() {}
    static void Enter();
    static void Process();
    static void Exit();
    // The zoom factor the view glides to; the player controller sets it every frame.
    static void SetZoom(float zoom) { curZoom = zoom; }
    static float GetZoom() { return curZoom; }

    static inline float curZoom = 1.0f;
};
