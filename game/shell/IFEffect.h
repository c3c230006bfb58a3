// An effect attached to a shell widget: it changes the widget a little at every update of the
// widget until it reports that it has ended.
#pragma once

class IFObject;
class JIFScreen;

class IFEffect {
public:
    virtual ~IFEffect() = default;
    // One step; false when the effect has ended (the widget then drops it).
    virtual bool Step(IFObject& widget, float dt, float t) = 0;
};
