/*
 * Loads a named collision geometry file during construction; a file that is not found or fails to
 * load is reported and leads to a panic.
 */
#include "game/objects/CollisionGeometry.h"

#include "engine/core/KedoFile.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(CollisionGeometry);

CollisionGeometry::CollisionGeometry(const char* name, CollisionGeometryInfo*) {
    KedoFile file(name, "rb");
    const bool loaded = file.GetEntry() >= 0 && Load___(file);
    file.CloseFile();
    if (loaded) return;
    host::os::Report("Collision Geometry File %s is missing!\n", name ? name : "");
    host::os::Panic("CollisionGeometryCache", 266, "Ending!\n");
}
