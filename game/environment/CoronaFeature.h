// The light coronas' switch, as the sky file sets it. (Stand-in: no corona is drawn yet; the
// switch is only kept.)
#pragma once

class CoronaFeature {
public:
    static void SetEnable(bool on);
    static bool IsEnabled();
};
