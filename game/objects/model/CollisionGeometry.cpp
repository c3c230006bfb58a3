/*
 * Reads a class's collision polygons while constructing and closes the file before reporting any
 * failure, so a bad file still yields an object, whose Loaded() answers false.
 */
#include "game/objects/model/CollisionGeometry.h"

#include "engine/core/KedoFile.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(CollisionGeometry);

CollisionGeometry::CollisionGeometry(const char* name, CollisionGeometryInfo*) {
    KedoFile file(name, "rb");
    const bool found = file.GetEntry() >= 0;
    mLoaded = found && Load___(file);
    file.CloseFile();
    if (mLoaded) return;
    host::os::Report("Collision Geometry File %s %s; what uses it has no collision\n", name ? name : "",
                     found ? "cannot be read" : "is missing");
}
