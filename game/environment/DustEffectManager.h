// The dust kicked up around units, configured by the sky file's "DustEffect" block. (Stand-in: no
// dust is made yet; the block is read past and nothing is saved.)
#pragma once

class FScope;
class SkyWriter;

class DustEffectManager {
public:
    static void ProcessConfig(FScope*) {}
    static void Save(SkyWriter&) {}
};
