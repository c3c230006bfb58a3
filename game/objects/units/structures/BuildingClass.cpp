#include "game/objects/units/structures/BuildingClass.h"
#include "game/objects/model/RefHold.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/skeleton/KedoSkeleton.h"
#include "game/ai/AiData.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/units/structures/BuildingPhysics.h"

KEDO_TYPE_DEFINE(BuildingClass);

BuildingClass gBuildingClass("building");

namespace {

// The animation of a "[Animations]" key: left as inherited when the key is absent, null when it
// names an animation the class did not load.
void ReadAnimation(const KedoFile& file, const char* key, KedoAnimationCache& animations,
                   KedoAnimation*& out) {
    char name[64] = "";
    if (file.ReadSectionToken("[Animations]", key, " = \"%63[^\"]\"", name) <= 0) return;
    out = animations.FindItem(int(CalcLowerCRC(name, 0)));
}

} // namespace

BuildingClass::BuildingClass(const char* label) : GameObjectClass(label) {
    SetCategory(4);
    SetObjectFlags((GetObjectFlags() | OBJECT_FLAG_STATIC) & ~OBJECT_FLAG_IMPORTANT);
    SetBehaviourSwitches(0, 1, 0, 0);
}

BuildingClass::BuildingClass(const char* name, const BuildingClass& parent, const KedoFile& file)
    : GameObjectClass(name, parent, file) {
    statusDesc = parent.statusDesc;
    skeleton = LoadClassSkeleton();
    animLoop = parent.animLoop;
    animSpawn = parent.animSpawn;
    StatusData::ReadKeys(file, statusDesc);
    ReadAnimation(file, "animLoop", GetAnimations(), animLoop);
    ReadAnimation(file, "animSpawn", GetAnimations(), animSpawn);
    // A building with a sound of its own is stepped at every distance, so that it is heard.
    if (GetBaseSound() && GetBaseSound()->GetSound())
        SetObjectFlags(GetObjectFlags() | OBJECT_FLAG_IMPORTANT);
    if (GameObject* object = GetMesh()) {
        ReplaceTemplatePhysics(new (true) BuildingPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
        auto* ai = new (true) Rv_AiData(object);
        object->AttachUserData(ai);
        ai->Release();
    }
    // The death and debris keys go into a record of this class's own, so that reading them never
    // changes the parent's; the debris defaults follow the size of the collision shape.
    Drop(destructionData);
    destructionData = new (true) DestructionData(nullptr);
    const GameObject* templ = GetMesh();
    const KedoCollision* shape = templ ? templ->GetCollision() : nullptr;
    LoadDestructionData(file, destructionData, shape ? shape->GetSphere().radius : 0.0f);
}

BuildingClass::~BuildingClass() {
    Drop(destructionData);
    Drop(skeleton);
}

GameObjectClass* BuildingClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new BuildingClass(name, *this, file);
}

GameObject* BuildingClass::Build(const GameObjectDescriptor& desc) const {
    GameObject* object = GameObjectClass::Build(desc);
    if (!object) return nullptr;
    object->TerrainPlacement();
    EquipUnit(object, statusDesc, destructionData);
    return object;
}
