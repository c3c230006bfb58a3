// Screen transitions: a wipe that covers the whole screen (out) or uncovers it (in): a fade to
// black, an iris ring, a sideways band or two bands closing from top and bottom. Drawn by a render
// hook late in each view's interface, so it lies over the HUD; advanced by a simulation hook.
#pragma once

class KedoCamera;
class KedoSurface;

enum ScreenTransType : int {
    TRANS_FADE = 0,
    TRANS_RING = 1,
    TRANS_SIDEWAYS = 2,
    TRANS_CLOSING = 3,
    TRANS_NONE = 4,
    TRANS_RANDOM = 5, // one of 0..3, chosen when first drawn
};

class ScreenTrans {
public:
    enum Mode : int { kCovered = 0, kIn = 1, kOut = 2, kClear = 3 };
    // The hook key: after every HUD piece of the same view.
    static constexpr int kHookKey = 989898;

    // Covers the screen over `time` seconds; 0 or less covers it at once.
    static void TransOut(int type, float time);
    // Uncovers the screen over `time` seconds; 0 or less uncovers it at the first step.
    static void TransIn(int type, float time);
    // Clear or uncovering.
    static bool IsIn() { return mMode == kIn || mMode == kClear; }
    // No transition running.
    static bool IsReady() { return mMode == kCovered || mMode == kClear; }

    // Mission hooks: Init starts every mission covered and loads the wipe textures; Done releases
    // them.
    static void Init();
    static void Done();
    static void Update(float dt);
    static void Render(KedoCamera* camera);

    // The ring texture's source window, in texels (left, top, width, height), at a coverage for a
    // viewport w x h.
    static void RingSource(float coverage, float w, float h, float textureSize, float out[4]);

    static float mTimer; // coverage: 0 clear, 1 covered
    static float mSpeed; // coverage per second
    static int mMode;
    static int mType;
    static KedoSurface* mBlackTexture;
    static KedoSurface* mRingTexture;
    static float mRingTextureSize;
    static int mTransDelay; // Render calls to wait before a new transition moves
};
