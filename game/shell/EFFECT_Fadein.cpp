/*
 * Starts from the current alpha, so a fade from 0 takes half a second.
 */
#include "game/shell/EFFECT_Fadein.h"

#include "game/shell/IFObject.h"

bool EFFECT_Fadein::Step(IFObject& widget, float dt, float) {
    const float alpha = widget.GetAlpha() + 2.0f * dt;
    widget.SetAlpha(alpha < 1.0f ? alpha : 1.0f);
    return alpha < 1.0f;
}
