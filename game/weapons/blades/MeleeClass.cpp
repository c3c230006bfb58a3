/*
 * Reads a blade's settings from a class file and answers two queries about hitting with it. gMelee
 * is the root prototype: CreateInstance builds a further class from an existing one, copying its
 * values and letting the file replace those it names. The constructor then gives the template mesh
 * a MeleePhysics, which does the cutting from its own copies of the numbers. AbleToHit and
 * IsLinedUp stand apart from that path and change nothing in the class.
 */
#include "game/weapons/blades/MeleeClass.h"

#include "engine/core/KedoFile.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/weapons/blades/MeleePhysics.h"

#include <cmath>

KEDO_TYPE_DEFINE(MeleeClass);

MeleeClass gMelee("melee");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";

// Replaces a class sound entry by the key read over the prototype's entry.
void ReadSound(const char* name, const char* key, const KedoFile& file, SoundClass* parent,
               SoundClass*& entry) {
    // Gives up only this class's reference; the prototype still holds its own, so parent stays
    // usable below.
    Drop(entry);
    entry = new SoundClass(name, parent, key, file);
}

} // namespace

MeleeClass::MeleeClass(const char* name, const MeleeClass& p, const KedoFile& file)
    : WeaponClass(name, p, file), damageRate(p.damageRate), friendScale(p.friendScale), ammoRate(p.ammoRate),
      blade(p.blade), hitEmitter(Hold(p.hitEmitter)), hitSound(Hold(p.hitSound)),
      hitVrokSound(Hold(p.hitVrokSound)), idleSound(Hold(p.idleSound)) {
    file.ReadSectionToken(kPhysicsSection, "damageValue", " = %f", &damageRate);
    file.ReadSectionToken(kPhysicsSection, "friendScale", " = %f", &friendScale);
    file.ReadSectionToken(kPhysicsSection, "ammoCost", " = %f", &ammoRate);
    file.ReadSectionToken(kPhysicsSection, "weaponDir", " = %f %f %f", &blade.x, &blade.y, &blade.z);
    // The reach is the length of the blade vector, so 3 4 0 gives 5.
    const float length2 = blade.x * blade.x + blade.y * blade.y + blade.z * blade.z;
    SetWeaponRange(length2 > 0.0f ? std::sqrt(length2) : 0.0f);
    char emitter[kFileNameSize] = "";
    // Without the key the emitter taken over from the prototype stays.
    if (file.ReadSectionToken(kPhysicsSection, "hitEmitterFile", " = \"%127[^\"]\"", emitter) > 0) {
        Drop(hitEmitter);
        hitEmitter = ParticleEmitterDesc::Get(emitter);
    }
    ReadSound(name, "hitSound", file, p.hitSound, hitSound);
    ReadSound(name, "hitVrokSound", file, p.hitVrokSound, hitVrokSound);
    ReadSound(name, "idleSound", file, p.idleSound, idleSound);
    // Comes last because MeleePhysics copies the rates and the blade, and makes its sounds from
    // the entries, as they stand now.
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) MeleePhysics(object, *this));
}

MeleeClass::~MeleeClass() {
    Drop(hitEmitter);
    Drop(hitSound);
    Drop(hitVrokSound);
    Drop(idleSound);
}

GameObjectClass* MeleeClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new MeleeClass(name, *this, file);
}

// The first thing on the line must be the target's root object, so a body in between makes the
// answer false.
bool MeleeClass::AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                           const KedoVector3& to) const {
    if (!target) return false;
    KedoObject* hit = nullptr;
    KedoVector3 normal;
    PhysicsManager::Get()->RayHit(shooter, &hit, from, to, normal);
    return hit && hit == target->GetRoot();
}

// The bounds are exclusive: a distance of exactly 100 fails, and so does an aim level with or
// behind the weapon.
bool MeleeClass::IsLinedUp(const KedoVector3& aim, float distance, float toleranceX, float toleranceY) const {
    return -toleranceX < aim.x && aim.x < toleranceX && -toleranceY < aim.y && aim.y < toleranceY &&
           aim.z > 0.0f && distance < kLinedUpDistance;
}
