// Tests only: object classes made from class-file text held in memory, and a clean slate of classes
// and physics objects after each test.
#pragma once

#include "engine/core/KedoFile.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsManager.h"

#include <string>

namespace classtest {

// The class `name` read from the text through the prototype, as the loader would after opening
// "name.odf"; owned by the loader.
inline GameObjectClass* MakeClass(const char* name, const std::string& text,
                                  const GameObjectClass& prototype = gGameObjectClass) {
    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(text.data(), int32_t(text.size()))) return nullptr;
    return prototype.CreateInstance(name, file);
}

// Drops every object in physics and every class read from a file.
inline void FlushClasses() {
    PhysicsManager::Get()->RemoveAll();
    ClassLoader::GetLoader()->Flush();
}

} // namespace classtest
