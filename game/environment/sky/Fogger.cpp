/*
 * Moves the terrain fog towards a stored target, one share per Update. The two FadeTo methods set
 * the target and the time left, where a negative time means idle. Update works from the present
 * fog, so changes made elsewhere in between are taken in.
 */
#include "game/environment/sky/Fogger.h"

#include "game/environment/sky/Sky.h"

#include <algorithm>

void Fogger::Init() {
    mFadeTime = -1.0f;
}

void Fogger::FadeToRange(float fogNear, float fogFar, float time) {
    if (mDestMinRange == fogNear && mDestMaxRange == fogFar) return;
    mDestMinRange = fogNear;
    mDestMaxRange = fogFar;
    mFadeTime = time;
    GetTerrainFogColorValue(mDestColorVal);
    mDestColor.r = uint8_t(int(mDestColorVal.r * 255.0f));
    mDestColor.g = uint8_t(int(mDestColorVal.g * 255.0f));
    mDestColor.b = uint8_t(int(mDestColorVal.b * 255.0f));
}

void Fogger::FadeToOriginalFog(float time) {
    const KedoColor c = skyOriginalInfo.fogColor;
    if (mDestColor.r != c.r || mDestColor.g != c.g || mDestColor.b != c.b) {
        mDestColor.r = c.r;
        mDestColor.g = c.g;
        mDestColor.b = c.b;
        mDestColorVal.r = c.r / 255.0f;
        mDestColorVal.g = c.g / 255.0f;
        mDestColorVal.b = c.b / 255.0f;
        mFadeTime = time;
        GetTerrainFogRange(mDestMinRange, mDestMaxRange);
    }
    // Returns early when this range is already the target, which leaves the colour target set
    // above in place.
    FadeToRange(skyOriginalInfo.fogNear, skyOriginalInfo.fogFar, time);
}

void Fogger::Update(float step) {
    if (mFadeTime < 0.0f) return;
    // Keeps a time of zero from dividing by zero; the share is then capped at 1 and the target is
    // reached in one step.
    mFadeTime = std::max(mFadeTime, 0.0001f);
    const float k = std::min(step / mFadeTime, 1.0f);
    // Shrinking the time keeps the fade linear: 2 seconds in steps of 0.5 give shares of 1/4, 1/3,
    // 1/2 and 1.
    mFadeTime -= step;
    KedoColorValue colour;
    GetTerrainFogColorValue(colour);
    float fogNear, fogFar;
    GetTerrainFogRange(fogNear, fogFar);
    fogNear += k * (mDestMinRange - fogNear);
    fogFar += k * (mDestMaxRange - fogFar);
    colour.r += k * (mDestColorVal.r - colour.r);
    colour.g += k * (mDestColorVal.g - colour.g);
    colour.b += k * (mDestColorVal.b - colour.b);
    SetTerrainFogRange(fogNear, fogFar);
    SetTerrainFogColorValue(colour);
    SetTerrainVisibilityRange(fogFar);
}
