// A framed panel with a moving glow band, behind buttons and dialogs; also the highlight cursor.
#pragma once

#include "game/shell/IFGroup.h"

class RvIFGlowBox : public IFGroup {
public:
    unsigned short GetType() const override { return 0x401; }
    void Init(const char* name, bool visible, float x, float y, float w, float h, unsigned char style,
              bool glow) {
        IFObject::Init(name, visible, x, y, w, h);
        mStyle = style;
        mGlow = glow;
    }
    unsigned char mStyle = 0;
    bool mGlow = false;
};
