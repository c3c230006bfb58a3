// The screen blur: for a timed moment the previous frame is laid over the view at partial opacity,
// fading out over its last seconds. Explosions and a hover craft's boost start it; split-screen
// play switches it off.
#pragma once

class KedoCamera;

class BlurManager {
public:
    // Mission start: allowed, nothing running.
    static void Initialize();
    // Each turn: counts the blur down in real seconds, whatever the game's time scale.
    static void UpdateTimedBlur(float step);
    // Starts a blur of `duration` seconds plus `fadeTime` of fading at opacity `blend`, the
    // previous frame moved by `blur` pixels; ignored while a blur that lasts longer runs.
    static void TimedBlur(float duration, float fadeTime, float blend, int blur);
    static void Render(KedoCamera* camera);
    static void Enable(bool on) { m_enable = on; }

    // The overlay's opacity now, 0 when none is drawn.
    static float Opacity();
    // How the game's time runs against real time; the main loop registers it (1 until then).
    static inline float (*sTimeScale)() = nullptr;

    static inline bool m_enable = true;
    static inline int m_state = 0; // 8 while a timed blur runs
    static inline float m_blurTime = 0.0f;
    static inline float m_fadeTime = 0.0f;
    static inline float m_blend = 0.8f;
    static inline int m_blur = 0;
};
