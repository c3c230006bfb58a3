/*
 * Starts from the current alpha, so a fade from 1 takes half a second.
 */
#include "game/shell/EFFECT_Fadeout.h"

#include "game/shell/IFObject.h"

bool EFFECT_Fadeout::Step(IFObject& widget, float dt, float) {
    const float alpha = widget.GetAlpha() - 2.0f * dt;
    widget.SetAlpha(alpha > 0.0f ? alpha : 0.0f);
    return alpha > 0.0f;
}
