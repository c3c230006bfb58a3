/*
 * Describes craft classes: the built-in "craft" class sets the defaults, and CreateInstance
 * derives further classes from it and a class file. A derived class that has a mesh gives it a
 * CraftPhysics as the template body. Weapon slots are read through range-checked getters.
 */
#include "game/objects/CraftClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "game/objects/CraftPhysics.h"
#include "game/objects/GameObject.h"
#include "game/weapons/WeaponClass.h"

#include <cmath>

KEDO_TYPE_DEFINE(CraftClass);

CraftClass::PlayerControllerFactory CraftClass::sPlayerControllerFactory = nullptr;

CraftClass gCraftClass("craft");

namespace {
// With d at 0 the plane passes through the origin, and the three values are its normal.
KedoPlane Plane(float x, float y, float z) {
    KedoPlane plane;
    plane.x = x;
    plane.y = y;
    plane.z = z;
    plane.d = 0.0f;
    return plane;
}
} // namespace

void SetLockPlanes(KedoPlane planes[4], float a1, float a2, float a3, float a4) {
    // Each normal has unit length because it pairs a cosine with a sine of one angle: 0.2 gives
    // about (0.98, 0, -0.20) here.
    planes[0] = Plane(std::cos(a1), 0.0f, -std::sin(a1));
    planes[1] = Plane(-std::cos(a2), 0.0f, std::sin(a2));
    planes[2] = Plane(0.0f, -std::cos(a3), -std::sin(a3));
    planes[3] = Plane(0.0f, std::cos(a4), std::sin(a4));
}

CraftClass::CraftClass(const char* label) : GameObjectClass(label) {
    SetCategory(1);
    SetEffectsAtBuild(0);
    // The flags are added to those the base class has set, so none of them is lost.
    SetObjectFlags(GetObjectFlags() | OBJECT_FLAG_IMPORTANT | OBJECT_FLAG_APPLYLEVELING |
                   OBJECT_FLAG_WAITFORTURRET);
    attackPatternNames[0] = CalcStrCRC("kamikaze", 0);
    attackPatternValues[0] = -1.0f;
    SetLockPlanes(lockVolumes[0], 0.2f, 0.2f, 1.0f, 1.0f);
    SetLockPlanes(lockVolumes[1], 0.2f, 0.2f, 1.0f, 1.0f);
}

CraftClass::CraftClass(const char* name, const CraftClass& parent, const KedoFile& file)
    : GameObjectClass(name, parent, file) {
    // The base constructor has to run first, as the mesh is asked for here; a class without one
    // gets no physics.
    if (GameObject* object = GetMesh())
        ReplaceTemplatePhysics(new (true) CraftPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

CraftClass::~CraftClass() = default;

GameObjectClass* CraftClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new CraftClass(name, *this, file);
}

GameObject* CraftClass::Build(const GameObjectDescriptor& desc) const {
    return GameObjectClass::Build(desc);
}

// An index outside 0 to kMaxWeapons - 1 gives null.
const WeaponClass* CraftClass::GetWeaponClass(int i) const {
    return i >= 0 && i < kMaxWeapons ? weaponClasses[i] : nullptr;
}

WeaponClass* CraftClass::GetWeaponClass(int i) {
    return i >= 0 && i < kMaxWeapons ? weaponClasses[i] : nullptr;
}

unsigned int CraftClass::GetHardpointName(int i) const {
    return i >= 0 && i < kMaxWeapons ? weaponHardpoints[i] : 0;
}

KedoSurface* CraftClass::GetUnitIcon() {
    return nullptr;
}

// Takes over the caller's reference on the physics: it is released on both paths, so the caller
// must not use the pointer afterwards.
void CraftClass::ReplaceTemplatePhysics(Physics* physics) {
    GameObject* object = GetMesh();
    if (!object) {
        physics->Release();
        return;
    }
    // The motion is copied before the attach below, while the old body is still the object's
    // transform.
    if (KedoTransform* old = object->GetTransform()) {
        physics->SetVelocity(old->GetVelocity());
        physics->SetOmega(old->GetOmega());
    }
    physics->SetCollisionSwitches(GetCollisionGenerator() != 0, GetCollisionRecipient() != 0,
                                  GetApplyDynamics() != 0, GetMovablePhysics() != 0);
    object->AttachTransform(physics);
    physics->Release();
}
