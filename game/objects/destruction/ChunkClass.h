// The class of debris chunks, label "chunk": the generic class keys only, and a template whose body
// is a ChunkPhysics in place of the generic physics, so every chunk built from it falls, tumbles and
// vanishes on its own.
#pragma once

#include "game/objects/model/GameObjectClass.h"

class ChunkClass : public GameObjectClass {
public:
    KEDO_TYPE(ChunkClass, GameObjectClass)

    explicit ChunkClass(const char* label) : GameObjectClass(label) {}
    ChunkClass(const char* name, const ChunkClass& parent, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
};

extern ChunkClass chunkClass;
