// Registration of the upper engine start-up steps.
#include "engine/render/EngineSteps.h"

#include "engine/core/KedoStartup.h"
#include "engine/render/KedoDebugDraw.h"
#include "engine/render/KedoVideoConstructor.h"
#include "engine/render/texfile/GCT_BITMAP.h"
#include "engine/scene/collision/KedoAABB.h"
#include "engine/scene/mesh/MeshLoader.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/surfaces/KedoSurface.h"

namespace {

// The surface registry with the renderer's own texture file as its default format.
void SurfacesStartup() {
    static const KedoSurfaceDriverLoader kDefaultFormats[] = {
        {".gct", GCT_BITMAP::GetDimension, GCT_BITMAP::Load},
    };
    InternalSurface::Startup();
    InternalSurface::SurfaceLoader().SetDefualtFormats(kDefaultFormats, 1);
}

} // namespace

void RegisterEngineSteps() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    KedoStartup::RegisterStep(KedoStartup::kSurfaces, SurfacesStartup);
    KedoStartup::RegisterStep(KedoStartup::kMeshLoaders, InternalMeshLoader::Startup);
    KedoStartup::RegisterStep(KedoStartup::kVideo, InternalVideo::Startup);
    KedoStartup::RegisterStep(KedoStartup::kObjects, InternalObject::Startup);
    KedoStartup::RegisterStep(KedoStartup::kCollision, InternalAABB::Startup);
    // Not a step: the libraries below only need to know how to draw their debug lines.
    InstallDebugDrawing();
}
