// The sky's lightning. (Stand-in: the list of nodes its bolts may strike, which lightning buildings
// fill; the bolts themselves come with the sky's weather.)
#pragma once

class KedoObject;

class SkyLightning {
public:
    static constexpr int kMaxTargets = 512;

    // Nodes a bolt may strike, not referenced: each belongs to a building that takes it out of the
    // list before it goes. Only the first targetCount entries are in use.
    static KedoObject* targetList[kMaxTargets];
    static int targetCount;
};
