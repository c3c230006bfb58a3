// The base of everything on a screen that can be highlighted and linked to its neighbours: four
// links (by convention left, up, right, down) and a state.
#pragma once

#include "game/shell/widgets/IFObject.h"

class JIFButton : public IFObject {
public:
    enum State { kNormal = 0, kAlternate = 1, kHighlighted = 2, kDisabled = 3 };

    explicit JIFButton(unsigned short type = kButton) : IFObject(type) {}
    virtual void SetState(int state) { mState = state; }
    int GetState() const { return mState; }

    JIFButton* mLinks[4] = {};
    int mState = kNormal;
};
