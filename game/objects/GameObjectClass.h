// Object classes and the class loader that finds them by class file.
// (Stand-in: a class builds a plain GameObject and registers it; the class loader only knows the
// classes registered with it.)
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class GameObject;
class KedoEntity;
class KedoObject;

class GameObjectClass;

// What the world loader hands a class to build one object.
struct GameObjectDescriptor {
    explicit GameObjectDescriptor(const char* classFile);

    char classFile[64];
    GameObjectClass* cls = nullptr;
    unsigned int labelId = 0;
    unsigned int secondTag = 0;
    int team = 0;
    unsigned int seqNo = 0;
    int playerIndex = -1;
    KedoQuaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    KedoVector3 position{0.0f, 0.0f, 0.0f};
    KedoEntity* mesh = nullptr; // one reference, released by the descriptor
    ~GameObjectDescriptor();
    GameObjectDescriptor(const GameObjectDescriptor&) = delete;
    GameObjectDescriptor& operator=(const GameObjectDescriptor&) = delete;
};

class GameObjectClass {
public:
    explicit GameObjectClass(const char* label);
    virtual ~GameObjectClass();

    // A new object with one reference for the caller; the class adds it to the live-object
    // registry (which keeps its own reference).
    virtual GameObject* Build(const GameObjectDescriptor& desc);
    // The prototype object whose child nodes relative placements attach to; null for none.
    virtual KedoObject* GetPrototype() const { return mPrototype; }
    void SetPrototype(KedoObject* prototype);

    unsigned int GetLabelCrc() const { return mLabelCrc; }

    // The class of a registered label (case-folding CRC), or null.
    static GameObjectClass* Find(const char* label);
    static GameObjectClass* Find(unsigned int labelCrc);

private:
    unsigned int mLabelCrc;
    KedoObject* mPrototype = nullptr;
    GameObjectClass* mNext = nullptr;
};

class ClassLoader {
public:
    // The class of a class file ("name" or "name.odf"); null when none is known.
    static GameObjectClass* FindItem(const char* classFile);
    static void Flush() {}
    static bool inMission;
};
