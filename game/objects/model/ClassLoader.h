// The one cache of object classes, keyed by name CRC: classes read from class files under the CRC
// of the file's name, prototypes under the CRC of "_" and their label.
//
// Invariants: the cache holds one reference on each class; a file class is owned by it alone and
// dropped by Flush; a prototype's entry is removed (never released) when the static prototype
// is destroyed.
#pragma once

#include "engine/core/KedoCache.h"
#include "game/objects/model/GameObjectClass.h"

class ClassLoader : public KedoBaseCache<GameObjectClass> {
public:
    // The single cache, made on first use (by the first prototype's static initialiser) and kept
    // until the program ends.
    static ClassLoader* GetLoader();

    // The class of the class file "name.odf", read on a miss through the prototype its
    // "classLabel" names; null when the file, the label or the prototype is missing.
    using KedoBaseCache<GameObjectClass>::FindItem;
    GameObjectClass* FindItem(const char* name) const override;
    // Drops every class read from a file; prototypes stay.
    void Flush() override;

    // Files a newly constructed class under its name CRC and hands the cache its construction
    // reference. A class whose name is already filed keeps that reference (its creator's).
    void Register(GameObjectClass* cls);
    // Removes a class's entry without releasing it (the class is being destroyed).
    static void Forget(GameObjectClass* cls);

    // Set while a mission is being played; cleared between missions.
    static bool inMission;
    // The prototypes of the kinds class files may name. Each registers itself when constructed;
    // listing them here links them into every program that loads classes.
    static GameObjectClass* const sKinds[];

private:
    ClassLoader() : KedoBaseCache<GameObjectClass>("ClassLoader") {}
    ~ClassLoader() override = default;
    static ClassLoader* sLoader;
};
