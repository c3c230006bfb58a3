/*
 * Defines infantry as a walker class that differs only in the category and target box flag set on
 * its prototype.
 */
#include "game/objects/units/walker/PersonClass.h"

KEDO_TYPE_DEFINE(PersonClass);

PersonClass gPersonClass("person");

PersonClass::PersonClass(const char* label) : WalkerClass(label) {
    SetCategory(3);
    // Added to the flags the walker constructor left, which must stay.
    SetObjectFlags(GetObjectFlags() | OBJECT_FLAG_NOTARGETBOX);
}

PersonClass::PersonClass(const char* name, const PersonClass& parent, const KedoFile& file)
    : WalkerClass(name, parent, file) {}

GameObjectClass* PersonClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new PersonClass(name, *this, file);
}
