/*
 * Moves an interface object one step along an effect and returns whether the effect has more to
 * do. Fades keep their progress in the object's own alpha, so they start from whatever it holds.
 * Blink and arrow pulse work their values out afresh from the time passed in, so a skipped update
 * causes no drift.
 */
#include "game/shell/widgets/IFEffect.h"

#include "engine/core/KedoTrig.h"
#include "game/shell/widgets/IFObject.h"

namespace {

constexpr float kPulseSpeed = 4.3982296f; // 1.4 pi radians a second

} // namespace

IFEffect_Fadein EFFECT_Fadein(2.0f);
IFEffect_Fadeout EFFECT_Fadeout(2.0f);
IFEffect_Blink EFFECT_Blink(kPulseSpeed, 0.2f, 0.8f);
IFEffect_ArrowPulse EFFECT_ArrowPulseU(kPulseSpeed, 'u');
IFEffect_ArrowPulse EFFECT_ArrowPulseD(kPulseSpeed, 'd');
IFEffect_ArrowPulse EFFECT_ArrowPulseL(kPulseSpeed, 'l');
IFEffect_ArrowPulse EFFECT_ArrowPulseR(kPulseSpeed, 'r');
IFEffect_Draw EFFECT_Draw;

bool IFEffect_Fadein::Update(IFObject* object, float step, float) {
    float alpha = object->GetAlpha() + step * mRate;
    bool goesOn = true;
    // Strictly above: at rate 2 and step 0.25, 0.5 lands on exactly 1 and goes on, while 0.75
    // reaches 1.25, is clamped and ends.
    if (alpha > 1.0f) {
        alpha = 1.0f;
        goesOn = false;
    }
    object->SetAlpha(alpha);
    return goesOn;
}

bool IFEffect_Fadeout::Update(IFObject* object, float step, float) {
    float alpha = object->GetAlpha() - step * mRate;
    bool goesOn = true;
    if (alpha < 0.0f) {
        alpha = 0.0f;
        goesOn = false;
    }
    object->SetAlpha(alpha);
    return goesOn;
}

bool IFEffect_Blink::Update(IFObject* object, float, float time) {
    const float v = mAmplitude * Kedo_cos(mSpeed * time) + mCentre;
    // An image keeps its alpha, so a fade can run alongside the blink.
    if (object->GetType() & IFObject::kImage)
        object->SetColor(KedoColorValue{v, v, v, object->GetAlpha()});
    else
        object->SetAlpha(v);
    return true;
}

bool IFEffect_ArrowPulse::Update(IFObject* object, float, float time) {
    const float c = Kedo_cos(mSpeed * time);
    object->Scale(1.0f + 0.1f * c, 1.0f + 0.1f * c);
    const float d = 0.25f * c + 0.25f;
    // Read after Scale, so the push uses the swollen size: a height of 20 at c = 1 becomes 22, and
    // d = 0.5 moves it 11.
    const float w = object->mW, h = object->mH;
    switch (mDirection) {
    case 'u':
        object->Translate(0.0f, d * h);
        break;
    case 'd':
        object->Translate(0.0f, -d * h);
        break;
    case 'l':
        object->Translate(-d * w, 0.0f);
        break;
    case 'r':
        object->Translate(d * w, 0.0f);
        break;
    default:
        break;
    }
    return true;
}

bool IFEffect_Draw::Update(IFObject* object, float, float) {
    object->SetAlpha(1.0f);
    return false;
}
