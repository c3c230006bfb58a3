/*
 * Keeps the object classes in one linked list: a class enters it when constructed and leaves it
 * when destroyed. ClassLoader turns a class file name into a label, whose case-folded CRC selects
 * the class, and that class then builds objects from a descriptor.
 */
#include "game/objects/GameObjectClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "game/app/GameWorlds.h"
#include "game/objects/GameObject.h"

#include <cstdio>
#include <cstring>

KEDO_TYPE_DEFINE(GameObject);

bool ClassLoader::inMission = true;

namespace {
// Null before any constructor runs, so global class objects in other source files can register
// during start-up.
GameObjectClass* gClasses = nullptr;
} // namespace

GameObjectDescriptor::GameObjectDescriptor(const char* file) {
    std::snprintf(classFile, sizeof classFile, "%s", file ? file : "");
}

GameObjectDescriptor::~GameObjectDescriptor() {
    if (mesh) mesh->Release();
}

// New classes go to the front, so of two with the same label the later one is found.
GameObjectClass::GameObjectClass(const char* label) : mLabelCrc(CalcLowerCRC(label, 0)), mNext(gClasses) {
    gClasses = this;
}

GameObjectClass::~GameObjectClass() {
    // Walking the links themselves lets the head and inner entries be unhooked in the same way.
    for (GameObjectClass** p = &gClasses; *p; p = &(*p)->mNext) {
        if (*p == this) {
            *p = mNext;
            break;
        }
    }
    SetPrototype(nullptr);
}

void GameObjectClass::SetPrototype(KedoObject* prototype) {
    AttachObject(&mPrototype, prototype);
}

GameObject* GameObjectClass::Build(const GameObjectDescriptor& desc) {
    auto* obj = new (true) GameObject;
    obj->SetNameCRC(desc.labelId);
    obj->SetSeqNo(desc.seqNo);
    obj->SetTeam(desc.team);
    obj->SetPlayerIndex(desc.playerIndex);
    obj->SetClass(this);
    obj->SetRotation(desc.orientation);
    obj->SetPosition(desc.position);
    // Added last, so the world receives an object whose fields are already set.
    if (gameSimWorld) gameSimWorld->ObjectAdd(obj);
    return obj;
}

GameObjectClass* GameObjectClass::Find(unsigned int labelCrc) {
    for (GameObjectClass* c = gClasses; c; c = c->mNext) {
        if (c->mLabelCrc == labelCrc) return c;
    }
    return nullptr;
}

GameObjectClass* GameObjectClass::Find(const char* label) {
    return Find(CalcLowerCRC(label, 0));
}

GameObjectClass* ClassLoader::FindItem(const char* classFile) {
    // A class file "name.odf" names the class "name".
    char label[64];
    std::snprintf(label, sizeof label, "%s", classFile ? classFile : "");
    size_t n = std::strlen(label);
    // "tank.odf" has 8 characters, so the cut at index 4 leaves "tank". A bare ".odf" or a
    // mixed-case ending such as ".Odf" stays as it is.
    if (n > 4 && (std::strcmp(label + n - 4, ".odf") == 0 || std::strcmp(label + n - 4, ".ODF") == 0)) {
        label[n - 4] = '\0';
    }
    return GameObjectClass::Find(label);
}
