// Interface effects: small shared objects that change an interface object a little at each of
// its updates (fading, blinking, pulsing arrows) and say whether they go on. They keep no state of
// their own per object, so one effect serves every object at once; all run on the screen's
// elapsed time, so the objects of one screen blink in step.
#pragma once

class IFObject;

class IFEffect {
public:
    virtual ~IFEffect() = default;
    // One step of the frame step (seconds) at the screen's elapsed time; false once finished.
    virtual bool Update(IFObject* object, float step, float time) = 0;
};

// The alpha rises by rate x step up to 1, where the effect finishes.
class IFEffect_Fadein : public IFEffect {
public:
    explicit IFEffect_Fadein(float rate) : mRate(rate) {}
    bool Update(IFObject* object, float step, float time) override;
    float mRate;
};

// The alpha falls by rate x step; it finishes on the step that would take it below 0 (an alpha of
// exactly 0 goes on for one more step).
class IFEffect_Fadeout : public IFEffect {
public:
    explicit IFEffect_Fadeout(float rate) : mRate(rate) {}
    bool Update(IFObject* object, float step, float time) override;
    float mRate;
};

// amplitude x cos(speed x time) + centre: an image's colour channels, any other object's alpha.
// Never finishes.
class IFEffect_Blink : public IFEffect {
public:
    IFEffect_Blink(float speed, float amplitude, float centre)
        : mSpeed(speed), mAmplitude(amplitude), mCentre(centre) {}
    bool Update(IFObject* object, float step, float time) override;
    float mSpeed, mAmplitude, mCentre;
};

// Swells the object by up to a tenth and pushes it up to half its size towards the direction
// ('u', 'd', 'l' or 'r') and back. Never finishes.
class IFEffect_ArrowPulse : public IFEffect {
public:
    IFEffect_ArrowPulse(float speed, char direction) : mSpeed(speed), mDirection(direction) {}
    bool Update(IFObject* object, float step, float time) override;
    float mSpeed;
    char mDirection;
};

// Makes the object opaque and finishes at once: a screen hears of it one update later.
class IFEffect_Draw : public IFEffect {
public:
    bool Update(IFObject* object, float step, float time) override;
};

extern IFEffect_Fadein EFFECT_Fadein;
extern IFEffect_Fadeout EFFECT_Fadeout;
extern IFEffect_Blink EFFECT_Blink;
extern IFEffect_ArrowPulse EFFECT_ArrowPulseU;
extern IFEffect_ArrowPulse EFFECT_ArrowPulseD;
extern IFEffect_ArrowPulse EFFECT_ArrowPulseL;
extern IFEffect_ArrowPulse EFFECT_ArrowPulseR;
extern IFEffect_Draw EFFECT_Draw;
