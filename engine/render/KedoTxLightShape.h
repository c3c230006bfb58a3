// Shapes of texture lights: each builds the lights of its kind. So far only the lookup the video
// device forwards to; no shape is registered yet.
#pragma once

class KedoTxLight;
class KedoUnknown;

class KedoTxLightShape {
public:
    // The light built for the owner by the first shape of that kind, or null when none has it.
    static KedoTxLight* Build(int kind, KedoUnknown& owner);
};
