// The class of a mountable weapon. (Stand-in: the type a craft's weapon entries look for; no weapon
// kind registers a prototype yet, so a weapon entry finds no class and mounts nothing.)
#pragma once

#include "game/objects/GameObjectClass.h"

class WeaponClass : public GameObjectClass {
public:
    KEDO_TYPE(WeaponClass, GameObjectClass)

    explicit WeaponClass(const char* label) : GameObjectClass(label) {}
    WeaponClass(const char* name, const WeaponClass& parent, const KedoFile& file)
        : GameObjectClass(name, parent, file) {}
};
