// The class of infantry, label "person": a walker class whose units count as persons (category 3)
// and carry no target box. It reads the walker's keys unchanged and adds none.
#pragma once

#include "game/objects/units/walker/WalkerClass.h"

class PersonClass : public WalkerClass {
public:
    KEDO_TYPE(PersonClass, WalkerClass)

    explicit PersonClass(const char* label);
    // The category and flags come from the parent like every other inherited value.
    PersonClass(const char* name, const PersonClass& parent, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
};

extern PersonClass gPersonClass;
