// A framed panel with a moving glow band, behind buttons and dialogs; also the highlight cursor.
#pragma once

#include "game/shell/widgets/IFGroup.h"

class RvIFGlowBox : public IFGroup {
public:
    RvIFGlowBox() : IFGroup(kGroup | kGlowBox) {}
    void Init(const char* name, bool visible, float x, float y, float w, float h, unsigned char style,
              bool glow) {
        IFObject::Init(name, visible, x, y, w, h);
        mStyle = style;
        mGlow = glow;
    }
    unsigned char mStyle = 0;
    bool mGlow = false;
};
