// The placement record handed to GameObjectClass::Build: who the object is (team, name, sequence
// number, label, player), what builds it and where it starts.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class GameObjectClass;
class KedoEntity;

struct GameObjectDescriptor {
    GameObjectDescriptor() = default;
    // Also records the CRC of the class-file name.
    explicit GameObjectDescriptor(const char* classFileName);
    // Releases the mesh reference the filler gave it.
    ~GameObjectDescriptor();
    GameObjectDescriptor(const GameObjectDescriptor&) = delete;
    GameObjectDescriptor& operator=(const GameObjectDescriptor&) = delete;

    int team = 0;
    unsigned int name = 0;  // string id of the object's name
    unsigned int seqNo = 0; // 0: not in the object list
    unsigned int label = 0; // string id of the world file's "label"
    unsigned int classFileCrc = 0;
    int playerIndex = -1; // local player 0 to 3 driving the object, -1 for none
    GameObjectClass* cls = nullptr;
    KedoQuaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    KedoVector3 position{0.0f, 0.0f, 0.0f};
    KedoVector3 velocity{0.0f, 0.0f, 0.0f};
    KedoVector3 spin{0.0f, 0.0f, 0.0f};
    KedoEntity* mesh = nullptr; // one reference; the object model does not read it
    unsigned int ownerSeq = 0;  // the object that made this one, 0 for none
};
