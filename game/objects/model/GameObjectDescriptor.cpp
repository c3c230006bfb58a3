/*
 * Records the class-file CRC, 0 for a null name, and gives back the mesh reference on destruction.
 */
#include "game/objects/model/GameObjectDescriptor.h"

#include "engine/core/KedoCRC.h"
#include "engine/scene/mesh/KedoEntity.h"

GameObjectDescriptor::GameObjectDescriptor(const char* classFileName)
    : classFileCrc(classFileName ? CalcStrCRC(classFileName, 0) : 0) {}

GameObjectDescriptor::~GameObjectDescriptor() {
    if (mesh) mesh->Release();
}
