// Lowers a widget's alpha by 2 per second until it reaches 0.
#pragma once

#include "game/shell/IFEffect.h"

class EFFECT_Fadeout : public IFEffect {
public:
    bool Step(IFObject& widget, float dt, float t) override;
};
