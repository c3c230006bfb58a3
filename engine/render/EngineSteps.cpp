// Registration of the upper engine start-up steps.
#include "engine/render/EngineSteps.h"

#include "engine/core/KedoStartup.h"
#include "engine/render/KedoVideoConstructor.h"
#include "engine/scene/KedoAABB.h"
#include "engine/scene/KedoObject.h"
#include "engine/scene/KedoSurface.h"
#include "engine/scene/MeshLoader.h"

void RegisterEngineSteps() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    KedoStartup::RegisterStep(KedoStartup::kSurfaces, InternalSurface::Startup);
    KedoStartup::RegisterStep(KedoStartup::kMeshLoaders, InternalMeshLoader::Startup);
    KedoStartup::RegisterStep(KedoStartup::kVideo, InternalVideo::Startup);
    KedoStartup::RegisterStep(KedoStartup::kObjects, InternalObject::Startup);
    KedoStartup::RegisterStep(KedoStartup::kCollision, InternalAABB::Startup);
}
