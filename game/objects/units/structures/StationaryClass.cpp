/*
 * Sets up stationary units: the global prototype holds the category, flags and switches, and a
 * class read from a file takes its parent's values, looks up its two animations by name CRC and
 * gives its mesh a StationaryPhysics template.
 */
#include "game/objects/units/structures/StationaryClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/units/structures/StationaryPhysics.h"

KEDO_TYPE_DEFINE(StationaryClass);

StationaryClass gStationaryClass("stationary");

StationaryClass::StationaryClass(const char* label) : CraftClass(label) {
    SetCategory(2);
    SetObjectFlags((GetObjectFlags() | OBJECT_FLAG_STATIC) & ~OBJECT_FLAG_IMPORTANT);
    SetBehaviourSwitches(0, 1, 1, 0);
}

StationaryClass::StationaryClass(const char* name, const StationaryClass& parent, const KedoFile& file)
    : CraftClass(name, parent, file), animLoop(parent.animLoop), animSpawn(parent.animSpawn) {
    char text[64] = "";
    // An absent key keeps the parent's animation; a name the cache does not hold replaces it with
    // none.
    if (file.ReadSectionToken("[Animations]", "animLoop", " = \"%63[^\"]\"", text) > 0)
        animLoop = GetAnimations().FindItem(int(CalcLowerCRC(text, 0)));
    if (file.ReadSectionToken("[Animations]", "animSpawn", " = \"%63[^\"]\"", text) > 0)
        animSpawn = GetAnimations().FindItem(int(CalcLowerCRC(text, 0)));
    // Comes last because the StationaryPhysics constructor copies animLoop and animSpawn out of
    // this class.
    if (GameObject* object = GetMesh())
        ReplaceTemplatePhysics(new (true) StationaryPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

GameObjectClass* StationaryClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new StationaryClass(name, *this, file);
}
