// The registry of mesh loaders.
#include "engine/scene/mesh/MeshLoader.h"

#include "engine/core/KedoStartup.h"
#include "engine/scene/mesh/MSH.h"

namespace InternalMeshLoader {

namespace {
const KEDOMESH_DRIVER kDefaultFormats[] = {
    {".msh", MSH::Load, MSH::Save},
};
} // namespace

ResourceLoader<KEDOMESH_DRIVER>& MeshLoader() {
    // A function-local static is built on the first call, once even if several threads arrive
    // together, and later calls return the same registry.
    static ResourceLoader<KEDOMESH_DRIVER> registry(kDefaultFormats);
    return registry;
}

void Startup() {
    KedoStartup::InitEngine();
    MeshLoader();
}

} // namespace InternalMeshLoader
