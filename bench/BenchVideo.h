// Benchmarks only: the null device finding a texture as the console's device does, by its name's
// stem with the renderer's own ".gct" extension, and the demo disc's textures put on a benchmark's
// disc under those names.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "bench/BenchDisc.h"
#include "engine/render/NullVideo.h"

class GctNullVideo : public NullVideo {
public:
    KedoSurface* UseSurface(const char* name, const SURFACE_CONTEXT& context) override {
        if (!name) return nullptr;
        const char* dot = std::strrchr(name, '.');
        char gct[256];
        const int length = dot ? int(dot - name) : int(std::strlen(name));
        if (std::snprintf(gct, sizeof gct, "%.*s.gct", length, name) >= int(sizeof gct)) return nullptr;
        return NullVideo::UseSurface(gct, context);
    }
};

#ifdef KEDO_DEMO_DISC
// Each named texture's ".gct" from the demo disc, at the disc's root.
inline void PutDemoTextures(const BenchDisc& disc, std::initializer_list<const char*> stems) {
    for (const char* stem : stems) {
        const std::string file = std::string(stem) + ".gct";
        const std::string bytes = DemoFile(("Data/Textures/" + file).c_str());
        disc.Put(file, bytes.data(), bytes.size());
    }
}
#endif
