// Class files through the generic class constructor: random sections, keys, quotes and line ends,
// every generic key read into the class's fixed fields, then one object built from it and the
// class dropped again. There is no disc, so named meshes and sounds are absent.
//
// A class naming a collision file that does not exist stops the program by design; such lines are
// turned into lines that name no key, so the rest of the input is still read.
#include "engine/core/KedoFile.h"
#include "fuzz/FuzzDisc.h"
#include "game/objects/ClassLoader.h"
#include "game/objects/GameObject.h"
#include "game/objects/GameObjectClass.h"
#include "game/objects/GameObjectDescriptor.h"
#include "game/objects/PhysicsManager.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr char kCollisionKey[] = "collisionname";

void NameNoCollisionFile(std::string& text) {
    const size_t n = sizeof kCollisionKey - 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && text[i - 1] != '\n' && text[i - 1] != '\r') continue;
        size_t k = 0;
        while (k < n && i + k < text.size() &&
               std::tolower(static_cast<unsigned char>(text[i + k])) == kCollisionKey[k])
            ++k;
        if (k == n) text[i] = 'x';
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::StartEngine();
    std::string text(reinterpret_cast<const char*>(data), size);
    NameNoCollisionFile(text);
    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(text.data(), int32_t(text.size()))) return 0;
    if (GameObjectClass* cls = gGameObjectClass.CreateInstance("fuzzclass", file)) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        if (GameObject* object = cls->Build(desc)) object->Release();
    }
    PhysicsManager::Get()->RemoveAll();
    ClassLoader::GetLoader()->Flush();
    return 0;
}
