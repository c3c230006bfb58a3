#include "game/objects/model/ClassLoader.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "game/objects/destruction/ChunkClass.h"
#include "game/objects/model/CollisionGeometryCache.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"

#include <cstdio>
#include <string>
#include <unordered_set>

bool ClassLoader::inMission = true;
ClassLoader* ClassLoader::sLoader = nullptr;
GameObjectClass* const ClassLoader::sKinds[] = {&gGameObjectClass, &chunkClass};

ClassLoader* ClassLoader::GetLoader() {
    // Never destroyed: static prototypes of other files may outlive any static of this one.
    if (!sLoader) sLoader = new ClassLoader;
    return sLoader;
}

void ClassLoader::Register(GameObjectClass* cls) {
    const unsigned int key = cls->GetNameCRC();
    if (this->Find(key)) return;
    if (!this->Insert(cls, key)) return;
    // The entry now stands for the construction reference.
}

void ClassLoader::Forget(GameObjectClass* cls) {
    if (!sLoader) return;
    Node* node = sLoader->Find(cls->GetNameCRC());
    if (node && node->GetValue() == cls) sLoader->Remove(node);
}

namespace {

// Once for each file: a class that cannot be made is asked for again and again (every unit that
// carries it), and the answer stays the same until the disc changes.
void CannotRead(const char* path, const char* why) {
    static std::unordered_set<unsigned int> reported;
    if (!reported.insert(CalcStrCRC(path, 0)).second) return;
    host::os::Report("Class file %s could not be read: %s; no class is made from it\n", path, why);
}

} // namespace

GameObjectClass* ClassLoader::FindItem(const char* name) const {
    if (!name) return nullptr;
    if (GameObjectClass* cls = KedoBaseCache<GameObjectClass>::FindItem(name)) return cls;
    char path[GameObjectClass::kFileNameSize + 8];
    std::snprintf(path, sizeof path, "%s.odf", name);
    KedoFile::BatchOdf();
    KedoFile file(path, "rb");
    if (file.GetEntry() < 0) {
        // A missing file is the caller's to report (it knows what wanted the class); one that is
        // there and cannot be read is said here.
        // Bare names find files only; a folder of the name shows by its path.
        const int cookie = KedoFile::FindCookie(path);
        const int32_t entry = host::dvd::ConvertPathToEntrynum(path);
        if (entry >= 0 && host::dvd::IsDirectory(entry))
            CannotRead(path, "it is a folder");
        else if (cookie >= 0)
            CannotRead(path, "it cannot be read");
        return nullptr;
    }
    char label[GameObjectClass::kLabelSize] = "";
    if (file.ReadSectionToken("[GameObjectClass]", "classLabel", " = \"%255[^\"]\"", label) <= 0) {
        CannotRead(path, "it has no classLabel in [GameObjectClass] (not a class file, or cut short)");
        return nullptr;
    }
    char key[GameObjectClass::kLabelSize + 2];
    std::snprintf(key, sizeof key, "_%s", label);
    GameObjectClass* prototype = KedoBaseCache<GameObjectClass>::FindItem(key);
    if (!prototype) {
        const std::string why = std::string("its classLabel \"") + label + "\" names no kind of class";
        CannotRead(path, why.c_str());
        return nullptr;
    }
    GameObjectClass* cls = prototype->CreateInstance(name, file);
    // The new class filed itself under the name; one that could not (a prototype of the same
    // name) would be its creator's alone, and a lookup hands out only what the cache owns.
    if (cls && KedoBaseCache<GameObjectClass>::FindItem(name) != cls) {
        cls->Release();
        return nullptr;
    }
    return cls;
}

void ClassLoader::Flush() {
    for (Node* node = this->GetFirst(); node;) {
        Node* next = node->Next();
        if (node->GetValue()->IsFromFile()) Evict(node);
        node = next;
    }
    // Only classes hold collision geometries, so they go with them.
    CollisionGeometryCache::Get()->Flush();
}
