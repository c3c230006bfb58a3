// The loading screen: each step of progress during start-up or a mission load redraws a backdrop
// picture chosen from the mission name and presents the frame; during a memory-image reload the
// same backdrop is drawn with a spinning disc while the drive is not ready.
#pragma once

#include "engine/scene/surfaces/KedoRenderState.h"

class Font;
class KedoSurface;
class gcSurface;

class LoadBar {
public:
    static constexpr int kTextChars = 128;
    // Where the bar picture is revealed as the load progresses (screen pixels).
    static constexpr float kBarLeft = 64.0f;
    static constexpr float kBarTop = 424.0f;
    static constexpr float kBarWidth = 512.0f;
    static constexpr float kBarHeight = 16.0f;

    static void Init();
    static void Start(const char* text);
    static void Advance(int step, int total);
    static void SetBackdropFromMission(const char* name);
    static void Done();

    static void PrepCD();
    static void SpinCD();
    static void WaitCD();

    // The progress value drawn for done of total: 256 x done / total, 0 without a total.
    static int Progress(int done, int total);

    // The spinner's animation: its cycle (0..16) and the texture rectangle uLow, uHigh, vLow, vHigh
    // of a cycle's cell in the 4 x 4 disc atlas.
    static int GetDiscCycle();
    static void DiscCell(int cycle, float uv[4]);
    static void ResetDisc();

    // The backdrop file a mission name selects (out holds at least `size` bytes).
    static void BackdropName(const char* name, char* out, int size);

    // For tests and diagnostics.
    static int GetCurrent() { return current; }
    static int GetMaximum() { return maximum; }
    static int GetPixel() { return pixel; }
    static int GetRedraws() { return redraws; }
    static const char* GetText() { return text; }
    static const char* GetBackName() { return backName; }
    static KedoSurface* GetBackdrop() { return mBackdrop; }
    static KedoSurface* GetBarImage() { return mBarImg; }
    static gcSurface* GetDiscTexture() { return rotDiscTex; }

    // The bar's render states and its one texture stage (the lit colour, untextured).
    static KedoRenderState renderStates[9];
    static KedoSurfaceStage barBlendingStages[5];
    // The spinner's picture: a colour and a separate alpha image, loaded once by PrepCD.
    static gcSurface* rotDiscTex;

private:
    static char backName[260];
    static KedoSurface* mBackdrop;
    static KedoSurface* mBarImg;
    static Font* font;
    static char text[kTextChars + 1];
    static int len;
    static int current;
    static int maximum;
    static int pixel;
    static int redraws;
};

// One spinner frame over the backdrop (drawn only for a 512 x 512 backdrop); status is the drive's.
void RenderDisc(KedoSurface* backdrop, float dt, int status);
