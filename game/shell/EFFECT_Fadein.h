// Raises a widget's alpha by 2 per second until it reaches 1.
#pragma once

#include "game/shell/IFEffect.h"

class EFFECT_Fadein : public IFEffect {
public:
    bool Step(IFObject& widget, float dt, float t) override;
};
