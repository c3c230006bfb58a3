// The view that plays a cut-scene (view 7, "CINEMATIC", layer 3, over the player views and the
// death view). Each frame it advances the scene by the time the physics clock advanced, lets the
// player skip it, shakes the camera, draws the scene, the letterbox bars and the centre message.
#pragma once

class Cinematic;
class KedoCamera;

class ViewCinematic {
public:
    // A skip is refused until the scene has played this long since the view was entered.
    static constexpr float kSkipDeadTime = 2.0f;

    static void Register();
    static void Init();
    static void Done() {}
    static void Enter();
    static void Process();
    static void Exit();

    // Drops the reference on the scene played so far and holds one on the new one (may be null).
    static void SetCinematic(Cinematic* cinematic);
    static Cinematic* GetCinematic() { return mCinematic; }
    static void SetSkipFlag(bool on) { mSkipFlag = on; }
    static void SetInteruptableFlag(bool on) { mInteruptableFlag = on; }
    static bool IsSkippable() { return mInteruptableFlag && mSkipDeadTimer > kSkipDeadTime; }
    // Starts a shake unless one that lasts longer runs.
    static void Shake(float duration, float fadeTime, float strength);
    // Lets the running shake die out over t seconds at most.
    static void FadeoutShake(float t);
    static void DrawWidescreenBars(KedoCamera* camera);
    // The bars of a viewport (inclusive rows top..bottom): the top bar covers rows top to
    // topBarBottom, the bottom bar rows bottomBarTop to bottom + 1.
    static void BarRows(int top, int bottom, int& topBarBottom, int& bottomBarTop);

    static Cinematic* mCinematic;
    static bool mSkipFlag;
    static bool mInteruptableFlag;
    static float mSkipDeadTimer;
    static float mShakeTime;
    static float mShakeFadeTime;
    static float mShakeStrength;
};
