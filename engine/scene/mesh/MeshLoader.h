// The registry of mesh loaders by file extension. It knows ".msh", read by the mesh reader; entities
// call the reader directly.
#pragma once

#include "engine/scene/surfaces/ResourceLoader.h"

class KedoMeshContext;
class KedoObject;

struct KEDOMESH_DRIVER {
    const char* extension; // with its dot
    KedoObject* (*Load)(const char* name, const KedoMeshContext* context);
    bool (*Save)(const char* name, KedoObject* root);
};

namespace InternalMeshLoader {

// The registry, made on first use.
ResourceLoader<KEDOMESH_DRIVER>& MeshLoader();
// Engine start-up step: makes sure the engine is up, then makes the registry.
void Startup();

} // namespace InternalMeshLoader
