// The base of every widget that can be highlighted and linked to its neighbours: four links (by
// convention left, up, right, down) and a state.
#pragma once

#include "game/shell/IFObject.h"

class JIFButton : public IFObject {
public:
    enum State { kNormal = 0, kAlternate = 1, kHighlighted = 2, kDisabled = 3 };

    unsigned short GetType() const override { return 0x100; }
    virtual void SetState(int state) { mState = state; }
    int GetState() const { return mState; }

    JIFButton* mLinks[4] = {};
    int mState = kNormal;
};
