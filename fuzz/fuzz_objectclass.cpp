// Class files through the constructor of the kind their "classLabel" names (the generic one when it
// names none we have): random sections, keys, quotes and line ends, every key of the kind read into
// the class's fixed fields, then one object built from it, destroyed through its destruction data
// when it has one, and the class dropped again. There is no disc, so named meshes, skeletons,
// weapons, emitters, sounds, wrecks and explosions are absent.
//
// A class naming a collision file that does not exist stops the program by design; such lines are
// turned into lines that name no key, so the rest of the input is still read.
#include "engine/core/KedoFile.h"
#include "fuzz/FuzzDisc.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/UnitKinds.h"
#include "game/weapons/WeaponKinds.h"
#include "game/weapons/explosions/OrdnanceKinds.h"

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

// The prototype the file's label names, as the class loader finds it.
const GameObjectClass& Prototype(const KedoFile& file) {
    char label[GameObjectClass::kLabelSize] = "";
    if (file.ReadSectionToken("[GameObjectClass]", "classLabel", " = \"%255[^\"]\"", label) <= 0)
        return gGameObjectClass;
    const std::string key = std::string("_") + label;
    const GameObjectClass* prototype =
        ClassLoader::GetLoader()->KedoBaseCache<GameObjectClass>::FindItem(key.c_str());
    return prototype ? *prototype : gGameObjectClass;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    UnitKinds::Install();
    WeaponKinds::Install();
    OrdnanceKinds::Install();
    std::string text(reinterpret_cast<const char*>(data), size);
    NameNoCollisionFile(text);
    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(text.data(), int32_t(text.size()))) return 0;
    if (GameObjectClass* cls = Prototype(file).CreateInstance("fuzzclass", file)) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        if (GameObject* object = cls->Build(desc)) {
            if (DestructionData* destruction = DestructionData::Get(object)) destruction->StartDeath(object);
            object->Release();
        }
    }
    PhysicsManager::Get()->RemoveAll();
    ClassLoader::GetLoader()->Flush();
    return 0;
}
