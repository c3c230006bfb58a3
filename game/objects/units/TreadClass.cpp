/*
 * Turns the "treadObj" keys of a class file into tread objects in the class's mesh, and links each
 * built unit to its own copies of them. Constructing a class from a file fills the slots, swaps
 * the named mesh nodes and only then sets the template physics on that mesh. Build later looks the
 * slots up by name CRC in the finished unit.
 */
#include "game/objects/units/TreadClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/units/TreadObject.h"
#include "game/objects/units/TreadPhysics.h"

#include <cstdio>

KEDO_TYPE_DEFINE(TreadClass);

TreadClass gTreadClass("tread");

TreadClass::TreadClass(const char* label) : HoverCraftClass(label) {
    SetCategory(2);
}

TreadClass::TreadClass(const char* name, const TreadClass& parent, const KedoFile& file)
    : HoverCraftClass(name, parent, file) {
    for (int i = 0; i < kMaxTreads; ++i) {
        treadNodes[i] = parent.treadNodes[i];
        treadModes[i] = parent.treadModes[i];
        treadSpeeds[i] = parent.treadSpeeds[i];
        char key[32], node[64] = "";
        std::snprintf(key, sizeof key, "treadObj%d", i + 1);
        int mode = 0;
        float speed = 0.0f;
        // A slot changes only when name, mode and speed all parse; a line with fewer values leaves
        // the parent's slot whole.
        if (file.ReadSectionToken("[Physics]", key, " = \"%63[^\"]\" %d %f", node, &mode, &speed) < 3)
            continue;
        treadNodes[i] = CalcStrCRC(node, 0);
        treadModes[i] = mode;
        treadSpeeds[i] = speed;
    }
    GameObject* object = GetMesh();
    if (!object) return;
    for (int i = 0; i < kMaxTreads; ++i) {
        // A tread naming a node the mesh lacks is passed over.
        auto* node = treadNodes[i] ? static_cast<KedoObject*>(object->Find(treadNodes[i])) : nullptr;
        // A node that is already a tread, as when two slots name it, keeps the mode and speed it
        // was first given.
        if (!node || node == object || KedoCast<TreadObject>(node)) continue;
        auto* tread = new (true) TreadObject(*node, treadModes[i], treadSpeeds[i]);
        node->ReplaceNode(tread);
        tread->Release();
    }
    ReplaceTemplatePhysics(new (true) TreadPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

GameObjectClass* TreadClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new TreadClass(name, *this, file);
}

GameObject* TreadClass::Build(const GameObjectDescriptor& desc) const {
    GameObject* unit = HoverCraftClass::Build(desc);
    if (auto* physics = unit ? KedoCast<TreadPhysics>(unit->GetTransform()) : nullptr)
        physics->InitTreads(treadNodes);
    return unit;
}
