// Shared pieces of the render-pipeline tests: a null device whose surfaces take their size from the
// name ("sheet_256x64"), and a camera looking down +z from the origin.
#pragma once

#include <cstdio>
#include <cstring>

#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"

class SizedSurfaceVideo : public NullVideo {
public:
    KedoSurface* UseSurface(const char* name, const SURFACE_CONTEXT& context) override {
        int w = 0, h = 0;
        const char* underscore = name ? std::strrchr(name, '_') : nullptr;
        if (!underscore || std::sscanf(underscore + 1, "%dx%d", &w, &h) != 2) w = h = 64;
        return MakeSurface(w, h, context);
    }
};

// 640 x 480, near 1, far 1000, a 90-degree field of view, zoom 1, at the origin looking along +z.
inline KedoCamera* MakeTestCamera() {
    return new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f);
}
