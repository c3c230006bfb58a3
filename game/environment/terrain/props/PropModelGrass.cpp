#include "game/environment/terrain/props/PropModelGrass.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/terrain/props/PropObjectGrass.h"
#include "host/os/OS.h"

#include <cmath>
#include <cstdio>

namespace {

// Alpha-tested, blended, two-sided, no fog writes: the shells let the ground show through the gaps.
KedoRenderState PropGrass_renderStates[] = {{16u, 1}, {10u, 5}, {11u, 6}, {1u, 1}, {7u, 0},
                                            {38u, 1}, {26u, 5}, {18u, 0}, {0u, 0}};
// The grass texture tiled by the first coordinate set, times the vertex colour.
KedoSurfaceStage PropGrass_stage0[] = {{24u, 0}, {11u, 0}, {2u, 2},  {3u, 0},  {1u, 4},  {5u, 2},
                                       {6u, 0},  {4u, 4},  {17u, 2}, {16u, 2}, {18u, 2}, {0u, 0}};
// The alpha texture stretched once over the square by the second set.
KedoSurfaceStage PropGrass_stage1[] = {{24u, 0}, {11u, 1}, {2u, 1},  {1u, 2},  {5u, 2}, {6u, 1},
                                       {4u, 4},  {17u, 2}, {16u, 2}, {18u, 0}, {0u, 0}};

void ReleaseSurface(KedoSurface*& surface) {
    if (surface) surface->Release();
    surface = nullptr;
}

} // namespace

PropModelGrass::~PropModelGrass() {
    if (mMaterial) mMaterial->Release();
}

PropObject* PropModelGrass::CreateObject(float x, float z, float yaw) {
    return PropObjectGrass::Take(this, x, z, yaw);
}

bool PropModelGrass::Load(FScope* scope) {
    KedoVideo* video = KedoCamera::mVideo;
    KedoSurface* grass = nullptr;
    KedoSurface* alpha = nullptr;
    char names[2][128] = {};
    while (FScope* key = scope->NextFunction()) {
        switch (key->GetNameCRC()) {
        case CalcLowerCRC("Texture", 0): {
            ReleaseSurface(grass);
            ReleaseSurface(alpha);
            const char* grassName = key->NextArgString();
            const char* alphaName = key->NextArgString();
            std::snprintf(names[0], sizeof names[0], "%s", grassName ? grassName : "");
            std::snprintf(names[1], sizeof names[1], "%s", alphaName ? alphaName : "");
            if (video && grassName) grass = video->UseSurface(grassName, SURFACE_CONTEXT{});
            if (video && alphaName) alpha = video->UseSurface(alphaName, SURFACE_CONTEXT{});
            break;
        }
        case CalcLowerCRC("Size", 0):
            mSize = key->NextArgFloat();
            break;
        default:
            LoadCommonKey(key);
            break;
        }
    }
    // Without a "Texture" key there is nothing to report: such a model is drawn by no one.
    bool loaded = false;
    if (grass && alpha && video) {
        // The flexible kind draws by the grass's own render-state and stage lists below (the
        // renderer's splat kind keeps fixed lists of its own, which do not mask the shells).
        KedoMaterialDesc desc{};
        desc.kind = CalcStrID("FlexibleMaterial", 0);
        desc.surfaceCount = 2;
        desc.surfaces[0] = grass;
        desc.surfaces[1] = alpha;
        mMaterial = video->CreateMaterial(desc);
        if (mMaterial) {
            mMaterial->AttachRenderStates(PropGrass_renderStates);
            mMaterial->AttachSurfaceStages(PropGrass_stage0, 0);
            mMaterial->AttachSurfaceStages(PropGrass_stage1, 1);
            loaded = true;
        }
    }
    if (!loaded && names[0][0])
        host::os::Report("props: grass textures '%s' and '%s' did not both load; its grass is not drawn\n",
                         names[0], names[1]);
    mSphere = KedoMatrix();
    mSphere.size = KedoVector3(mSize, mSize, mSize);
    mSphere.radius = std::sqrt(3.0f) * mSize;
    ReleaseSurface(grass);
    ReleaseSurface(alpha);
    return loaded;
}
